/*
 * Holds the title and text behind each "?" help button of the publish rule window as compile-time
 * constants. The tabs pass a topic's title and text to MakeHelpButton. Because the topics are
 * inline constexpr, each has one definition across all files that include this header.
 */
#pragma once
// The help texts behind the "?" icons of the publish rule window, one per title.
namespace gw::ui::publish_help {

// Both members point at string literals, which have static storage, so a Topic can be copied
// freely and owns nothing.
struct Topic {
    const char* title;
    const char* text;
};

// The <%title%> marker named here is the one that the basic tab's "文章标题" button tooltip describes
// inserting.
inline constexpr Topic kCheckUrl{
    "帮助：发布配置-检查网址",
    "发布前用来检查目标网站是否已有这篇文章的网址，可以带网址参数，参数随请求一起提交。\n"
    "可插入“文章标题”标记 <%title%>，检查时换成本篇文章的标题。\n"
    "返回内容表明已有该文章时本篇不再发布；返回内容无效时也不发布，原因见“返回信息”窗。\n"
    "为空时不做检查。"};
inline constexpr Topic kPostUrl{
    "帮助：发布设置-发布网址",
    "接收文章的接口文件地址，例如 http://www.example.com/api/post.php。\n"
    "文章的各项以表单方式（POST）提交到这里；网址不带参数，需要的参数在“发布项”的“参数取值”中设置。"};
inline constexpr Topic kReply{
    "帮助：发布设置-回复",
    "启用独立回复后，文章先发布到“发布网址”，再把各条回复逐条提交到“回复网址”。\n"
    "“回复关联参数名”是回复内容所用的参数名，为空时使用正文参数。\n"
    "回复按非空的条目从1开始编号；独立回复与模拟Web发布不能同时启用。"};
inline constexpr Topic kFileUrl{
    "帮助：发布配置-文件显示URL",
    "上传到网站后，文章中的图片和附件通过这个网址访问，例如 http://www.example.com/uploadfile/。\n"
    "文章里文件的地址会换成“文件显示Url”加上文件名；选择了子目录格式时再加上年月等子目录。"};
inline constexpr Topic kItems{
    "帮助：发布设置-发布项",
    "接口文件接收各项内容时所用的参数名。\n"
    "标题参数名必须填写；正文、用户、密码、文章网址和文件列表的参数名按接口的需要填写，不用的留空。"};
inline constexpr Topic kValues{
    "帮助：发布配置-参数取值",
    "每行一个发布参数：左边是参数名，右边是取值。\n"
    "取值可以是固定文字，也可以用 <[数据项名]> 引用采集规则中的数据项，用随机和时间标记生成内容；点“...”打开取值编辑器插入标记。\n"
    "修改后按“保存”、“应用”或“确定”保存。"};
// Describes the account table of the accounts tab and its "发布和回复使用相同账号" check box, with the masked
// passwords shown only while "显示" is held.
inline constexpr Topic kAccounts{
    "帮助：发布配置-帐号密码队列",
    "发布时使用的帐号和密码，每篇文章从中随机取一个（需要填写用户和密码发布参数名）。\n"
    "启用独立回复时，每条回复换用其余帐号中的一个；勾选“发布和回复使用相同账号”时，回复使用发布这篇文章的帐号。\n"
    "密码只在按住“显示”时可见。"};
inline constexpr Topic kTranslateParams{
    "帮助：发布配置-翻译对象参数表",
    "需要翻译的发布参数名，每行一个。\n"
    "只有这里列出的参数的取值会送往所选翻译平台；翻译失败时按原文发布，并在工作记录中说明原因。"};
inline constexpr Topic kWebPost{
    "帮助：发布配置-模拟发布",
    "模拟Web发布以登录用户的身份，使用网站自己的发布页面提交文章，不需要在网站上安装接口文件。\n"
    "先在“登录网址”打开网站的登录页，点“获取登录Cookies”登录并取得Cookies，再设置来源网址和发布成功特征代码。"};
inline constexpr Topic kOkCode{
    "帮助：发布配置-发布成功特征码",
    "网站在发布成功后返回的页面中一定会出现的一段文字，例如“发表成功”。\n"
    "返回内容中含有这段文字时视为发布成功，否则视为失败。\n"
    "为空时：模拟Web发布要求返回内容为空；接口发布按接口的标准成功代码判断。"};
inline constexpr Topic kReferer{
    "帮助：来源网址（Referer）",
    "发布请求中告诉网站“从哪个页面提交”的地址。\n"
    "可填绝对网址或相对于发布网址的路径；为空时使用发布网址。只取第一行。"};

}  // namespace gw::ui::publish_help
