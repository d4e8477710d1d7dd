// Ticking a plan: the plan and its rules are checked, and a failure is shown where asked.
#include "engine/check_plan.h"

#include <gtest/gtest.h>

#include "store/schema.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace gw::engine {
namespace {

class CheckPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(store::CreateDatabase(folder.path(), error)) << error;
        db.emplace(folder.path());
        db->Execute(
            "insert into rule_c (id, name, Urllist, RLlisttitle, pagesname, pagesitem) values (1, ?, ?, ?, ?, ?)",
            "采集A", "http://s.example/list.html", "<a href=<%fileid%>><%title%></a>", "正文页",
            "<@正文页@>正文<@/正文页@>");
        db->Execute("insert into rule_c (id, name, Urllist, RLlisttitle, pagesname, pagesitem) values (2, ?, ?, ?, ?, ?)",
                    "采集B", "http://", "<%title%>", "正文页", "<@正文页@>正文<@/正文页@>");
        db->Execute("insert into rule_key (id, name) values (1, ?)", "中间A");
        db->Execute("insert into rule_post (id, name, URLpost, ptitle) values (1, ?, ?, ?)", "发布A",
                    "http://t.example/post.php", "title");
    }

    // A missing rule id becomes an empty string, which nullif stores as NULL in the plan row.
    std::int64_t AddPlan(const std::string& name, std::optional<int> cj, std::optional<int> key,
                         std::optional<int> post) {
        auto id = [](std::optional<int> v) { return v ? std::to_string(*v) : std::string(); };
        db->Execute("insert into plan (name, rulecj, rulemg, rulepost) values (?, nullif(?, ''), nullif(?, ''), "
                    "nullif(?, ''))",
                    name, id(cj), id(key), id(post));
        return db->LastInsertId();
    }

    gwtest::TempFolder folder;
    // Optional because the connection can only be opened after CreateDatabase has made the files.
    std::optional<store::Connection> db;
    store::Settings settings;
};

TEST_F(CheckPlanTest, UsablePlanPassesSilently) {
    gwtest::RecordingHost host;
    const auto id = AddPlan("好方案", 1, 1, 1);
    // true asks for failures in the log and false asks for a message box. A usable plan passes
    // both ways and produces no output.
    EXPECT_TRUE(CheckPlanRules(host, *db, settings, id, true));
    EXPECT_TRUE(CheckPlanRules(host, *db, settings, id, false));
    EXPECT_TRUE(host.lines.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CheckPlanTest, FirstFailureInTheLogOrAMessageBox) {
    // The id std::nullopt stands for no selected plan, and rule id 9 does not exist, so each case
    // fails at a different check.
    const struct {
        store::RecordId id;
        std::string message;
    } cases[] = {
        {std::nullopt, "未找到选中的方案（）！"},
        {AddPlan("无采集", std::nullopt, 1, 1), "方案（无采集）的“采集规则”未设置，请修改！"},
        {AddPlan("坏采集", 2, 1, 1), "采集规则（采集B）的“列表网址”未填，请修改！"},
        {AddPlan("丢中间", 1, 9, 1), "未找到方案 丢中间 所选择的中间规则！"},
        {AddPlan("丢发布", 1, 1, 9), "未找到方案 丢发布 所选择的发布规则！"},
    };
    for (const auto& c : cases) {
        gwtest::RecordingHost log_host;
        EXPECT_FALSE(CheckPlanRules(log_host, *db, settings, c.id, true));
        // In log mode the failure is one red Info line, starting with CRLF and the warning prefix.
        // In box mode the same text, without the prefix, is shown as a message.
        const gwtest::RecordingHost::Line warning{Pane::Info, "\r\n警告：" + c.message, Colour::red};
        EXPECT_EQ(log_host.lines, std::vector<gwtest::RecordingHost::Line>{warning});
        EXPECT_TRUE(log_host.messages.empty());

        gwtest::RecordingHost box_host;
        EXPECT_FALSE(CheckPlanRules(box_host, *db, settings, c.id, false));
        EXPECT_TRUE(box_host.lines.empty());
        EXPECT_EQ(box_host.messages, std::vector<std::string>{c.message});
    }
}

TEST_F(CheckPlanTest, DatabaseErrorIsReportedNotThrown) {
    const auto id = AddPlan("好方案", 1, 1, 1);
    // Dropping the table makes the rule query fail. The failure must come back as false with a
    // single warning line naming rule_key; an exception would end the test instead.
    db->Execute("drop table rule_key");
    gwtest::RecordingHost host;
    EXPECT_FALSE(CheckPlanRules(host, *db, settings, id, true));
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_TRUE(host.lines[0].text.starts_with("\r\n警告：")) << host.lines[0].text;
    EXPECT_NE(host.lines[0].text.find("rule_key"), std::string::npos) << host.lines[0].text;
}

}  // namespace
}  // namespace gw::engine
