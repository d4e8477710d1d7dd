// gwtool rule export / import: rules moved between databases as rule text files.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::RunProgram;

constexpr const char* kSecretBase64 = "c2VjcmV0";  // "secret"

// Each test gets a fresh database in a temporary folder from `gwtool db init`, then three groups
// and one post rule whose password, user list and cookies all hold the word that an export without
// accounts must hide.
class GwtoolRuleText : public ::testing::Test {
protected:
    void SetUp() override {
        const auto r = RunProgram("gwtool", {"db", "init", "--folder", folder()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // The tests rely on these rows taking g_id 1, 2 and 3 in insertion order: the rule below
        // sits in g_id 2, the first post group, and an import into 第二组 lands in g_id 3.
        Sql("insert into glist (g_name, g_type) values ('采集组', 'cj'), ('发布组', 'post'), ('第二组', 'post')");
        // This rule takes id 1, which every export in these tests names; later imports of the same
        // name get ids 2 and 3.
        Sql("insert into rule_post (name, g_id, URLpost, FTPpsw, userlist, postcookies) "
            "values ('发布一', 2, 'http://t.example/post.php', 'secret', 'u=secret', 'sid=secret')");
    }

    // Both gwtool's --folder and the helpers below use this folder, so the tool and the checks see
    // the same gw.db.
    std::string folder() const { return (dir.path() / "db").string(); }

    // A new connection is opened and closed on each call, so no handle stays open while gwtool
    // runs against the same file.
    void Sql(const std::string& sql) {
        SQLite::Database db((dir.path() / "db" / "gw.db").string(), SQLite::OPEN_READWRITE);
        db.exec(sql);
    }

    // Only the first column of the first row is read. The "(no row)" and "NULL" markers let an
    // expectation tell a missing row or a NULL from an empty string.
    std::string Value(const std::string& sql) {
        SQLite::Database db((dir.path() / "db" / "gw.db").string(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, sql);
        if (!query.executeStep()) return "(no row)";
        return query.getColumn(0).isNull() ? "NULL" : query.getColumn(0).getString();
    }

    gwtest::TempFolder dir;
};

// Export writes GBK text with CRLF line ends and no newline after the last closing tag. Without
// --with-accounts the account sections are kept but left empty.
TEST_F(GwtoolRuleText, ExportWritesGbkTextWithoutAccountsAndImportAddsTheRule) {
    auto r = RunProgram("gwtool", {"rule", "export", "post", "1", "--folder", folder()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string header = "# GW" + gw::platform::FromUtf8("发布规则文本", "GBK") + "\r\n# " +
                               gw::platform::FromUtf8("发布规则名称：发布一", "GBK") + "\r\n";
    EXPECT_TRUE(r.out.starts_with(header));
    EXPECT_TRUE(r.out.ends_with("[/postreferer]"));
    EXPECT_EQ(r.out.find(kSecretBase64), std::string::npos);
    // An empty section is the opening tag, an empty line, then the closing tag, each ending in
    // CRLF.
    EXPECT_NE(r.out.find("[ftppsw]\r\n\r\n[/ftppsw]"), std::string::npos);

    const auto file = dir.Write("发布一.txt", r.out);
    r = RunProgram("gwtool", {"rule", "import", file.string(), "--folder", folder(), "--group", "第二组"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Import prints the new id, a tab and the stored name; the name 发布一 is already taken, so "(1)"
    // is added.
    EXPECT_EQ(r.out, "2\t发布一(1)\n");
    // g_id 3 is 第二组, and the empty FTPpsw leaves the concatenation ending in a space.
    EXPECT_EQ(Value("select g_id || ' ' || URLpost || ' ' || FTPpsw from rule_post where id=2"),
              "3 http://t.example/post.php ");

    r = RunProgram("gwtool", {"rule", "export", "post", "1", "--folder", folder(), "--with-accounts"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // With --with-accounts the section carries the password in Base64 instead of being empty.
    EXPECT_NE(r.out.find("[ftppsw]\r\n" + std::string(kSecretBase64) + "\r\n[/ftppsw]"), std::string::npos);
    // Without --group the first group of the kind takes it.
    r = RunProgram("gwtool", {"rule", "import", "-", "--folder", folder()}, r.out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // A second clash on the same name counts up to "(2)".
    EXPECT_EQ(r.out, "3\t发布一(2)\n");
    // Importing the Base64 sections brings back the plain password and user list.
    EXPECT_EQ(Value("select g_id || ' ' || FTPpsw || ' ' || userlist from rule_post where id=3"), "2 secret u=secret");
}

// The fixture's list address is a local file path. The rule is still imported into the only
// collection group, g_id 1, and the path is reported on stderr.
TEST_F(GwtoolRuleText, ALocalListAddressIsImportedAndReported) {
    const auto r = RunProgram("gwtool", {"rule", "import", std::string(GW_FIXTURES) + "/rule_texts/collection_2.6.txt",
                                         "--folder", folder()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "1\t新浪新闻\n");
    EXPECT_NE(r.err.find("/home/editor/list.html is a local path"), std::string::npos) << r.err;
    EXPECT_EQ(Value("select g_id from rule_c where id=1"), "1");
}

// Every refusal must set its exit code, put its message on stderr and print nothing on stdout. The
// row counts checked afterwards show that none of them wrote anything to the database.
TEST_F(GwtoolRuleText, RefusalsPrintTheMessageAndWriteNothing) {
    const std::string good = RunProgram("gwtool", {"rule", "export", "post", "1", "--folder", folder()}).out;
    std::string damaged = good;
    const std::size_t name = damaged.find("[name]\r\n");
    // name + 8 skips the eight characters of "[name]" plus CRLF, so the first two characters of
    // the Base64 body are overwritten.
    damaged.replace(name + 8, 2, "!=");  // "=" inside the Base64 of the name
    // Cut while copying, inside a section near the end.
    const std::string cut = good.substr(0, good.find("[/postreferer]") - 2);

    struct Case {
        std::vector<std::string> args;
        std::string input;
        int exit_code;
        std::string message;
    } cases[] = {
        {{"rule", "import", "-", "--folder", folder()}, damaged, 3, "gwtool: 无效的规则文本：[name] 段不完整或无法解码\n"},
        {{"rule", "import", "-", "--folder", folder()}, "# just text\r\n", 3, "not a rule text"},
        {{"rule", "import", "-", "--folder", folder(), "--group", "a/b"}, good, 3,
         "gwtool: 名称不能含有“< > [ ] = / @ %”等符号\n"},
        {{"rule", "import", "-", "--folder", folder(), "--group", "新组"}, cut, 3, "无效的规则文本：[postreferer] 段不完整或无法解码"},
        {{"rule", "export", "post", "9", "--folder", folder()}, "", 3, "no row with id 9"},
        {{"rule", "import", (dir.path() / "missing.txt").string(), "--folder", folder()}, "", 2, "cannot read"},
        {{"rule"}, "", 1, "usage"},
        {{"rule", "export", "post", "1"}, "", 1, "usage"},
        {{"rule", "export", "plan", "1", "--folder", folder()}, "", 1, "KIND"},
        {{"rule", "export", "post", "x", "--folder", folder()}, "", 1, "ID"},
        {{"rule", "import", "a", "b", "--folder", folder()}, "", 1, "usage"},
        {{"rule", "export", "post", "1", "--folder", folder(), "--overwrite"}, "", 1, "usage"},
    };
    // The expected codes are 1 for bad arguments, 2 for an input file that cannot be read, and 3
    // for a rule text or id that is refused.
    for (const Case& c : cases) {
        const auto r = RunProgram("gwtool", c.args, c.input);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
    // The first three cases would each have added a rule if accepted, and the "新组" case would also
    // have made a group.
    EXPECT_EQ(Value("select count(*) from rule_post"), "1");
    EXPECT_EQ(Value("select count(*) from glist"), "3");  // no group is left behind by a refusal
}

// --overwrite replaces the rule that has the same name instead of adding a copy. A named group
// that does not exist for the rule's kind is created.
TEST_F(GwtoolRuleText, OverwriteTakesTheRuleOfTheSameNameAndMissingGroupsAreMade) {
    const std::string text = RunProgram("gwtool", {"rule", "export", "post", "1", "--folder", folder()}).out;
    // The stored address is changed so that the overwrite can be seen to bring back the exported
    // one.
    Sql("update rule_post set URLpost='changed'");
    auto r = RunProgram("gwtool", {"rule", "import", "-", "--folder", folder(), "--overwrite"}, text);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Because the rule is replaced, it keeps id 1 and its name gets no "(n)" suffix.
    EXPECT_EQ(r.out, "1\t发布一\n");
    // There is still one row, it has the exported address again, and it is still in group 2.
    EXPECT_EQ(Value("select count(*) || ' ' || URLpost || ' ' || g_id from rule_post"), "1 http://t.example/post.php 2");

    // A post group named like a group of another kind is a new group of its own.
    r = RunProgram("gwtool", {"rule", "import", "-", "--folder", folder(), "--group", "采集组"}, text);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "2\t发布一(1)\n");
    // Creating the group is reported on stderr, naming the kind and the group.
    EXPECT_NE(r.err.find("made the post group 采集组"), std::string::npos) << r.err;
    // The new post group and the rule's g_id are compared through two queries, because the group's
    // id is not known ahead of time.
    EXPECT_EQ(Value("select g_id from glist where g_type='post' and g_name='采集组'"),
              Value("select g_id from rule_post where id=2"));

    // A fresh database gets the group the desktop program would add first.
    Sql("delete from glist where g_type='key'");
    // This is a minimal key rule text: header comment lines ending in a lone "#", then a [name]
    // section whose body is Base64.
    const std::string key_text = "# GW中间规则文本\r\n# 中间规则名称：k\r\n# 版本号：2.6\r\n#\r\n[name]\r\naw==\r\n[/name]";
    r = RunProgram("gwtool", {"rule", "import", "-", "--folder", folder()}, key_text);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The group that is created takes the default name checked here, and the imported rule is put
    // into it.
    EXPECT_EQ(Value("select g_name from glist where g_type='key'"), "新建分组");
    EXPECT_EQ(Value("select g.g_name from rule_key r join glist g on g.g_id=r.g_id"), "新建分组");
}

}  // namespace
