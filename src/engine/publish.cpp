#include "engine/publish.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/article_outcome.h"
#include "engine/interface_reply.h"
#include "engine/publish_params.h"
#include "engine/translation.h"
#include "engine/work_log.h"
#include "rules/blocks.h"
#include "rules/text.h"
#include "rules/ubb.h"

namespace gw::engine {
namespace {

constexpr const char* kBreakTag = "<%br%>";

bool SameName(const std::string& a, const std::string& b) { return rules::AsciiLower(a) == rules::AsciiLower(b); }

void Hints(EngineHost& host, std::initializer_list<const char*> lines) {
    for (const char* line : lines) host.WriteLog(Pane::Info, line, Colour::green);
}

// Assembles and treats the parameters. False when a value failed its limits.
bool BuildForm(StepContext& ctx, const store::ArticleJob& article, const ParamLines& lines, FormLines& form) {
    ctx.host.WriteLog(Pane::codeview_post, ">>发布参数项：", Colour::green);
    for (const auto& [name, value] : lines) {
        if (rules::TrimBlanks(name).empty()) continue;
        if (!TreatParam(ctx, article, name, value, form)) return false;
    }
    return true;
}

enum class Posted { answered, silent, stopped };

// Posts the form to the address with the rule's referrer and, when logging in, its cookies; an
// answer goes to codeview_result under the header, when there is one.
// The post of the article itself (not a reply) records whether a failure was a passing one.
Posted Post(StepContext& ctx, const store::PublishRule& post, const std::string& address, const FormLines& form,
            const std::string& header, std::string& reply, bool article_post) {
    std::string body;
    int status = 0;
    bool sent = false;
    const bool answered =
        PostToInterface(ctx, address, post.postreferer, post.isloginpost ? post.postcookies : std::string(),
                        form.Text(), body, &status, &sent);
    if (article_post) {
        ctx.target_unreachable = IsPassingFailure(answered, status);
        ctx.post_may_have_landed = sent && !answered && status < 500;
    }
    if (ctx.state.StopFlag) return Posted::stopped;
    if (!answered) {
        if (!ctx.state.BusyFlag) {
            ctx.state.StopFlag = true;
            return Posted::stopped;
        }
        return Posted::silent;
    }
    reply = ReplyText(body);
    if (!header.empty()) ctx.host.WriteLog(Pane::codeview_result, header, Colour::green);
    if (ctx.host.ShowsPane(Pane::codeview_result))
        ctx.host.WriteLog(Pane::codeview_result, reply + "\r\n", Colour::black);
    return Posted::answered;
}

// The judgement of a plain publishing answer, with its log lines.
bool JudgeAnswer(EngineHost& host, const store::PublishRule& post, const std::string& reply) {
    const bool has_code = !post.postokcode.empty();
    if (post.isloginpost) {
        if (has_code ? ContainsNoCase(reply, post.postokcode) : reply.empty()) return true;
        host.WriteLog(Pane::Info,
                      has_code ? "错误：返回代码未包含成功特征码，发布失败" : "错误：返回代码非空值，与成功特征码不符，发布失败",
                      Colour::red);
        Hints(host, {"提示：1.如果是使用接口发布，请检查是否错误的开启了发布规则-模拟发布功能",
                     "提示：2.请对照信息栏-返回信息窗检查发布规则-模拟发布中的发布成功特征码设置"});
        return false;
    }
    if (IsStandardSuccess(reply)) return true;
    if (!has_code) {
        host.WriteLog(Pane::Info, "错误：未返回标准成功代码，发布失败", Colour::red);
        Hints(host, {"提示：请查看信息栏-返回信息窗内容获取更多信息"});
        return false;
    }
    if (ContainsNoCase(reply, post.postokcode)) return true;
    host.WriteLog(Pane::Info, "错误：返回代码未包含成功特征码，发布失败", Colour::red);
    Hints(host, {"提示：1.请查看信息栏-返回信息窗内容获取更多信息", "提示：2.请检查发布规则-模拟发布中的发布成功特征码设置"});
    return false;
}

// The text between the first "[reply]" and the next "[/reply]", any case.
std::string ReplyParamText(const std::string& reply) {
    const std::string lower = rules::AsciiLower(reply);
    const std::size_t open = lower.find("[reply]");
    if (open == std::string::npos) return {};
    const std::size_t from = open + 7;
    const std::size_t close = lower.find("[/reply]", from);
    return reply.substr(from, close == std::string::npos ? std::string::npos : close - from);
}

ParamLines::iterator FindLine(ParamLines& lines, const std::string& name) {
    return std::find_if(lines.begin(), lines.end(), [&name](const auto& line) { return SameName(line.first, name); });
}

// Takes the replies out of the parameters: the content's further pieces, or every piece of a
// reply parameter of its own (which is then not sent with the article).
std::vector<std::string> SplitReplies(const store::PublishRule& post, ParamLines& lines) {
    for (auto& [name, value] : lines) {
        const bool carries = SameName(name, post.pcontent) || SameName(name, post.replyfield);
        if (!post.iscrlf)
            value = rules::ReplaceAllText(value, "\r\n", "");
        else if (carries)
            value = rules::ReplaceAllText(value, "\r\n", kBreakTag);
    }
    std::vector<std::string> replies;
    const auto reply_line = FindLine(lines, post.replyfield);
    if (reply_line != lines.end()) {
        rules::SplitByText(reply_line->second, rules::kValueSeparator, replies);
        if (SameName(post.replyfield, post.pcontent)) {
            reply_line->second = replies.empty() ? std::string() : replies.front();
            if (!replies.empty()) replies.erase(replies.begin());
        } else {
            lines.erase(reply_line);
        }
    }
    for (auto& line : lines) rules::ReplaceAllTextInPlace(line.second, kBreakTag, "\r\n");
    return replies;
}

// The article of a publication with replies, posted; false (the log says why) when it was not
// answered.
bool PostArticleBeforeReplies(StepContext& ctx, const store::ArticleJob& article, const ParamLines& lines,
                              FormLines& form, std::string& answer) {
    EngineHost& host = ctx.host;
    if (!BuildForm(ctx, article, lines, form)) return false;
    BlankLine(host, Pane::codeview_post);
    host.WriteLog(Pane::codeview_result, ">>发布返回代码：", Colour::green);
    switch (Post(ctx, article.post, article.post.URLpost, form, "", answer, true)) {
        case Posted::stopped: return false;
        case Posted::silent:
            host.WriteLog(Pane::Info, "错误：发布过程出现异常，请检查网络连接", Colour::red);
            Hints(host, {"提示：1.请确认发布接口文件已经正确上传",
                         "提示：2.请确认网站程序版本与接口文件版本一致且网站程序未做其他修改，包括插件、补丁等",
                         "提示：3.请确认发布规则-基本设置中的发布网址填写正确，能正常访问"});
            return false;
        case Posted::answered: break;
    }
    return true;
}

// Only an answer with the reply code lets replies follow.
bool HasReplyCode(EngineHost& host, const std::string& answer) {
    if (ContainsNoCase(answer, "[reply]")) return true;
    host.WriteLog(Pane::Info, "错误：未返回标准回复代码，不能回复", Colour::red);
    Hints(host, {"提示：请查看信息栏-返回信息窗中的返回代码，了解更多信息"});
    return false;
}

// The parameters the answer gives for the replies ("name=value;..." inside the reply code) join
// the form, the reply number at 0; pieces keeps them, trimmed, for the panes. False when the
// answer gives none.
bool TakeReplyParams(EngineHost& host, const store::PublishRule& post, const std::string& answer, FormLines& form,
                     std::vector<std::string>& pieces) {
    const std::string param_text = ReplyParamText(answer);
    if (rules::TrimBlanks(param_text).empty()) {
        host.WriteLog(Pane::Info, "错误：无回复参数，不能回复", Colour::red);
        return false;
    }
    rules::SplitByText(param_text, ";", pieces);
    for (std::string& piece : pieces) {
        piece = rules::TrimBlanks(piece);
        const std::size_t equals = piece.find('=');
        if (equals == std::string::npos)
            form.lines.emplace_back(piece, std::string());
        else
            form.Set(piece.substr(0, equals), piece.substr(equals + 1));
    }
    form.Set(post.preplyno, "0");
    return true;
}

// The accounts the replies are posted under.
struct ReplyAccounts {
    std::string own_line;             // the article's account
    std::vector<std::string> others;  // the list without it: the article's account is not used again
    bool switched = false;            // each reply takes another account
};

ReplyAccounts AccountsForReplies(const store::PublishRule& post, const std::string& own_line) {
    ReplyAccounts accounts{own_line, AccountLines(post.userlist), !post.accountmod && !own_line.empty()};
    const auto own = std::find(accounts.others.begin(), accounts.others.end(), own_line);
    if (own != accounts.others.end()) accounts.others.erase(own);
    return accounts;
}

struct PreparedReply {
    std::string text;
    bool translated = false;
};

// A reply as it is sent: its line breaks back, translated when the content is, converted to UBB
// when the rule says so; nothing when it is blank before or after.
std::optional<PreparedReply> PrepareReply(StepContext& ctx, const store::ArticleJob& article, const std::string& piece) {
    const store::PublishRule& post = article.post;
    PreparedReply reply{rules::ReplaceAllText(piece, kBreakTag, "\r\n")};
    if (rules::TrimBlanks(reply.text).empty()) return std::nullopt;
    if (TranslatesParam(post, post.pcontent)) {
        reply.text = TranslateForArticle(ctx, article, reply.text, reply.translated);
        ctx.host.WriteLog(Pane::codeview_fx, std::string(">>") + "正文" + "回复翻译结果：", Colour::blue);
        ctx.host.WriteLog(Pane::codeview_fx, reply.text, Colour::black);
    }
    if (post.isubb) reply.text = rules::HtmlToUbb(reply.text);
    if (rules::TrimBlanks(reply.text).empty()) return std::nullopt;
    return reply;
}

void ShowReplyNumber(EngineHost& host, const store::PublishRule& post, const std::string& no, const std::string& text,
                     FormLines& form) {
    form.Set(post.preplyno, no);
    host.WriteLog(Pane::codeview_post, ">>回复参数项：", Colour::blue);
    host.WriteLog(Pane::codeview_post, post.preplyno + "=" + no, Colour::black);
    host.WriteLog(Pane::codeview_post, post.pcontent + "=" + text, Colour::black);
}

// The content's length limits, in characters: false when the reply is skipped; in cut mode a
// long one is cut instead.
bool FitReplyLength(EngineHost& host, const store::PublishRule& post, const std::string& no, std::string& text) {
    rules::SeparatorsToLinesInPlace(text);
    const std::size_t length = CharacterCount(text);
    if (length < static_cast<std::size_t>(std::max(post.Len_c_s, 0))) {
        host.WriteLog(Pane::Info,
                      "状态：第" + no + "次回复的" + "正文" + (post.iscut ? "字数小于发布设置" : "字数大于或小于发布设置"),
                      Colour::green);
        return false;
    }
    const std::size_t upper = static_cast<std::size_t>(std::max(post.len_c_l, 0));
    if (length > upper) {
        if (!post.iscut) {
            host.WriteLog(Pane::Info, "状态：第" + no + "次回复的" + "正文" + "字数大于或小于发布设置", Colour::green);
            return false;
        }
        text = CutCharacters(text, upper);
    }
    return true;
}

// Another account for the next reply: the only other one, or one of the others at random; the
// article's own when there is no other.
void SetReplyAccount(EngineHost& host, const store::PublishRule& post, const ReplyAccounts& accounts,
                     rules::RandomEngine& random, FormLines& form) {
    const std::vector<std::string>& others = accounts.others;
    Account account = SplitAccount(accounts.own_line);
    if (others.size() == 1)
        account = SplitAccount(others.front());
    else if (!others.empty())
        account = SplitAccount(others[std::uniform_int_distribution<std::size_t>(0, others.size() - 1)(random)]);
    host.WriteLog(Pane::codeview_post, post.puser + "=" + account.user, Colour::black);
    host.WriteLog(Pane::codeview_post, post.ppsw + "=" + ShownValue(post, post.ppsw, account.password), Colour::black);
    form.Set(WireValue(false, post.codepage, post.puser), WireValue(false, post.codepage, account.user));
    form.Set(WireValue(false, post.codepage, post.ppsw), WireValue(false, post.codepage, account.password));
}

// Posts one reply. False when the publication has to end here (a stop, or no answer); a reply
// the site refuses is only a warning.
bool PostReply(StepContext& ctx, const store::PublishRule& post, const FormLines& form,
               const std::vector<std::string>& reply_params) {
    EngineHost& host = ctx.host;
    for (const std::string& piece : reply_params) host.WriteLog(Pane::codeview_post, piece, Colour::black);
    BlankLine(host, Pane::codeview_post);
    std::string answer;
    switch (Post(ctx, post, post.URLreply, form, ">>回复返回代码：", answer, false)) {
        case Posted::stopped: return false;
        case Posted::silent:
            host.WriteLog(Pane::Info, "错误：未接收到有效返回信息，请检查网络连接", Colour::red);
            Hints(host, {"提示：1.请确认回复接口文件已经正确上传",
                         "提示：2.请确认网站程序版本与接口文件版本一致且网站程序未做其他修改，包括插件、补丁等",
                         "提示：3.请确认发布规则-基本设置中的回复网址填写正确，能正常访问",
                         "提示：4.请在系统-基本设置中设置适当的访问网络超时时间"});
            return false;
        case Posted::answered: break;
    }
    const bool has_code = !post.postokcode.empty();
    if (!IsStandardSuccess(answer) && !(has_code && ContainsNoCase(answer, post.postokcode)))
        host.WriteLog(Pane::Info,
                      has_code ? "警告：返回代码未包含成功特征码，回复失败" : "警告：未返回标准成功代码，回复失败",
                      Colour::purple);
    return true;
}

}  // namespace

bool PublishArticle(StepContext& ctx, store::ArticleJob& article, rules::RandomEngine& random) {
    EngineHost& host = ctx.host;
    const store::PublishRule& post = article.post;
    host.WriteLog(Pane::Info, "执行：文章发布开始", Colour::black);
    const AssembledParams params = AssembleParams(article, random);
    FormLines form;
    if (!BuildForm(ctx, article, params.lines, form)) return false;
    BlankLine(host, Pane::codeview_post);
    host.WriteLog(Pane::codeview_result, ">>发布返回代码：", Colour::green);
    std::string reply;
    switch (Post(ctx, post, post.URLpost, form, "", reply, true)) {
        case Posted::stopped: return false;
        case Posted::silent:
            host.WriteLog(Pane::Info, "错误：未接收到有效返回信息，请检查网络连接", Colour::red);
            Hints(host, {"提示：1.请确认发布接口文件已经正确上传",
                         "提示：2.请确认网站程序版本与接口文件版本一致且网站程序未做其他修改，包括插件、补丁等",
                         "提示：3.请确认发布规则-基本设置中的发布网址填写正确，能正常访问",
                         "提示：4.请在系统-基本设置窗口设置适当的访问网络超时时间"});
            return false;
        case Posted::answered: break;
    }
    if (!JudgeAnswer(host, post, reply)) return false;
    host.WriteLog(Pane::Info, "状态：文章发布完成", Colour::black);
    return true;
}

bool PublishWithReplies(StepContext& ctx, store::ArticleJob& article, rules::RandomEngine& random) {
    EngineHost& host = ctx.host;
    const store::PublishRule& post = article.post;
    host.WriteLog(Pane::Info, "执行：文章发布开始", Colour::black);
    AssembledParams params = AssembleParams(article, random);
    const std::vector<std::string> replies = SplitReplies(post, params.lines);
    FormLines form;
    std::string answer;
    if (!PostArticleBeforeReplies(ctx, article, params.lines, form, answer) || !HasReplyCode(host, answer)) return false;
    if (replies.empty()) {
        host.WriteLog(Pane::Info, "状态：本文无回复项", Colour::black);
        return true;
    }
    std::vector<std::string> reply_params;
    if (!TakeReplyParams(host, post, answer, form, reply_params)) return false;
    const ReplyAccounts accounts = AccountsForReplies(post, params.account_line);

    int number = 0;
    for (const std::string& piece : replies) {
        std::optional<PreparedReply> reply = PrepareReply(ctx, article, piece);
        if (!reply) continue;
        const std::string no = std::to_string(++number);
        ShowReplyNumber(host, post, no, reply->text, form);
        if (!FitReplyLength(host, post, no, reply->text)) continue;
        if (accounts.switched) SetReplyAccount(host, post, accounts, random, form);
        form.Set(WireValue(false, post.codepage, post.pcontent), WireValue(reply->translated, post.codepage, reply->text));
        if (!PostReply(ctx, post, form, reply_params)) return false;
    }
    host.WriteLog(Pane::Info, "状态：文章发布完成", Colour::black);
    return true;
}

}  // namespace gw::engine
