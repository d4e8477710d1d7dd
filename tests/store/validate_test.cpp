// The messages and codes that tell a user why a plan or rule cannot run.
#include "store/validate.h"

#include <gtest/gtest.h>

#include <functional>

namespace gw::store {
namespace {

PlanRecord UsablePlan() {
    PlanRecord p;
    p.found = true;
    p.name = "方案A";
    p.rulecj = 1;
    p.rulemg = 2;
    p.rulepost = 3;
    return p;
}

CollectionRule UsableCollectRule() {
    CollectionRule r;
    r.found = true;
    r.name = "采集A";
    r.Urllist = "http://s.example/list.html";
    r.RLlisttitle = "<a href=<%fileid%>><%title%></a>";
    r.pagesname = "正文页";
    r.pagesitem = "<@正文页@>正文<@/正文页@>";
    return r;
}

PublishRule UsablePostRule() {
    PublishRule r;
    r.found = true;
    r.name = "发布A";
    r.URLpost = "http://t.example/post.php";
    r.ptitle = "title";
    return r;
}

TEST(ValidatePlan, Messages) {
    const struct {
        std::function<void(PlanRecord&)> change;
        int code;
        std::string message;
    } cases[] = {
        {[](PlanRecord&) {}, 0, ""},
        {[](PlanRecord& p) { p.found = false; }, 1, "未找到选中的方案（方案A）！"},
        {[](PlanRecord& p) { p.rulecj = 0; }, 2, "方案（方案A）的“采集规则”未设置，请修改！"},
        {[](PlanRecord& p) { p.rulemg = 0; }, 3, "方案（方案A）的“中间规则”未设置，请修改！"},
        {[](PlanRecord& p) { p.rulepost = 0; }, 3, "方案（方案A）的“发布规则”未设置，请修改！"},
        // The first failing test wins.
        {[](PlanRecord& p) { p.rulemg = p.rulepost = 0; }, 3, "方案（方案A）的“中间规则”未设置，请修改！"},
    };
    for (const auto& c : cases) {
        PlanRecord p = UsablePlan();
        c.change(p);
        EXPECT_EQ(ValidatePlan(p), c.code) << c.message;
        EXPECT_EQ(p.message, c.message);
    }
}

TEST(ValidateCollectRule, Messages) {
    const struct {
        std::function<void(CollectionRule&)> change;
        int code;
        std::string message;
    } cases[] = {
        {[](CollectionRule&) {}, 0, ""},
        {[](CollectionRule& r) { r.found = false; }, 1, "未找到方案 方案A 所选择的采集规则！"},
        {[](CollectionRule& r) { r.Urllist.clear(); }, 2, "采集规则（采集A）的“列表网址”未填，请修改！"},
        {[](CollectionRule& r) { r.RLlisttitle = "\r\n"; }, 3, "采集规则（采集A）的“列表分析规则”未填，请修改！"},
        {[](CollectionRule& r) { r.pagesname.clear(); }, 4, "采集规则（采集A）的采集页面未设置，请修改！"},
        // The page check runs in every case and its message wins.
        {[](CollectionRule& r) { r.Urllist.clear(); r.pagesitem.clear(); }, 5, "第1层采集页无下属数据项无下级页面规则"},
    };
    for (const auto& c : cases) {
        CollectionRule r = UsableCollectRule();
        c.change(r);
        EXPECT_EQ(ValidateCollectRule(r, "方案A"), c.code) << c.message;
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(ValidateCollectRule, PageLevels) {
    // Two levels: 目录页 then 正文页. has_items / links_on per level.
    const std::string with_link = "<a href=\"<%FileID%>\">";
    const struct {
        std::string pagesname, pagesitem, pagesrule, pagesurl;
        int code;
        std::string message;
    } cases[] = {
        // The last page lists items, the first links on: passes.
        {"目录页\r\n正文页", "<@正文页@>正文<@/正文页@>", "<@目录页@>" + with_link + "<@/目录页@>", "", 0, ""},
        // Items and a link on both: passes.
        {"目录页\r\n正文页", "<@目录页@>a<@/目录页@><@正文页@>b<@/正文页@>",
         "<@目录页@>" + with_link + "<@/目录页@><@正文页@>" + with_link + "<@/正文页@>", "", 0, ""},
        // The composed address must carry the address tag too, when there is one.
        {"目录页\r\n正文页", "<@正文页@>正文<@/正文页@>", "<@目录页@>" + with_link + "<@/目录页@>",
         "<@目录页@>http://s.example/x<@/目录页@>", 5, "第1层采集页无下属数据项无下级页面规则"},
        {"目录页\r\n正文页", "<@正文页@>正文<@/正文页@>", "<@目录页@>" + with_link + "<@/目录页@>",
         "<@目录页@>http://s.example/<%fileid%><@/目录页@>", 0, ""},
        // Items but no link before the last page.
        {"目录页\r\n正文页", "<@目录页@>a<@/目录页@><@正文页@>b<@/正文页@>", "", "", 5, "第1层采集页无下级页面规则"},
        // The last page links on but lists nothing.
        {"目录页\r\n正文页", "<@目录页@>a<@/目录页@>",
         "<@目录页@>" + with_link + "<@/目录页@><@正文页@>" + with_link + "<@/正文页@>", "", 5, "第2层采集页无下属数据项"},
        // Walked from the last level: the last page's fault is reported first.
        {"目录页\r\n正文页", "", "", "", 5, "第2层采集页无下属数据项无下级页面规则"},
        // A blank page name.
        {"目录页\r\n \r\n正文页", "<@正文页@>正文<@/正文页@>", "<@目录页@>" + with_link + "<@/目录页@>", "", 5,
         "检查采集页设置过程出现异常"},
        // A block of blanks lists nothing.
        {"正文页", "<@正文页@> \r\n <@/正文页@>", "", "", 5, "第1层采集页无下属数据项无下级页面规则"},
    };
    for (const auto& c : cases) {
        CollectionRule r = UsableCollectRule();
        r.pagesname = c.pagesname;
        r.pagesitem = c.pagesitem;
        r.pagesrule = c.pagesrule;
        r.pagesurl = c.pagesurl;
        EXPECT_EQ(ValidateCollectRule(r, "方案A"), c.code) << c.pagesitem << " / " << c.pagesrule;
        EXPECT_EQ(r.message, c.message) << c.pagesitem << " / " << c.pagesrule;
    }
}

TEST(ValidateKeyRule, Messages) {
    IntermediateRule k;
    EXPECT_EQ(ValidateKeyRule(k, "方案A"), 1);
    EXPECT_EQ(k.message, "未找到方案 方案A 所选择的中间规则！");
    k = IntermediateRule{};
    k.found = true;
    EXPECT_EQ(ValidateKeyRule(k, "方案A"), 0);
    EXPECT_EQ(k.message, "");
}

TEST(ValidatePostRule, Messages) {
    const struct {
        std::function<void(PublishRule&)> change;
        int code;
        std::string message;
    } cases[] = {
        {[](PublishRule&) {}, 0, ""},
        {[](PublishRule& r) { r.isreply = true; r.URLreply = "http://t.example/reply.php"; }, 0, ""},
        {[](PublishRule& r) { r.found = false; }, 1, "未找到方案 方案A 所选择的发布规则！"},
        {[](PublishRule& r) { r.URLpost.clear(); }, 2, "发布规则（发布A）的“发布网址”未设置，请修改！"},
        {[](PublishRule& r) { r.ptitle.clear(); }, 3, "发布规则（发布A）的“标题参数名”未设置，请修改！"},
        {[](PublishRule& r) { r.isreply = true; }, 4, "发布规则（发布A）的“回复网址”未设置，请修改！"},
    };
    for (const auto& c : cases) {
        PublishRule r = UsablePostRule();
        c.change(r);
        EXPECT_EQ(ValidatePostRule(r, "方案A"), c.code) << c.message;
        EXPECT_EQ(r.message, c.message);
    }
}

}  // namespace
}  // namespace gw::store
