// The whole job unattended: gleanwrightd --once collects the demo source site, downloads and
// uploads the pictures to an FTP server and publishes to the demo target's interface file, all on
// 127.0.0.1. Then a target that answers junk, and an article the target already has.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "net/ftp_peer.h"
#include "support/child_process.h"
#include "support/gbk_form.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::RunProgram;

using gwtest::GbkFormValue;

std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(EndToEnd, APlanIsCollectedUploadedAndPublishedOnceAndNothingIsLost) {
    gwtest::TempFolder folder;
    const std::filesystem::path demo = folder.path() / "demo";
    const std::filesystem::path ftp_root = folder.path() / "ftp";
    std::filesystem::create_directories(ftp_root);
    gwtest::FtpPeer ftp(ftp_root.string(), {"--user", "pub:se=cret:elradfmw"});

    gwtest::ChildProcess site("demo-site", {"--port", "0"});
    ASSERT_TRUE(site.WaitForOutput("/\n")) << site.output();
    const std::size_t start = site.output().find("http://127.0.0.1:");
    ASSERT_NE(start, std::string::npos);
    const std::string base = site.output().substr(start, site.output().find('\n', start) - start);
    httplib::Client target("127.0.0.1", std::stoi(base.substr(17)));
    const auto received = [&target] {
        const auto answer = target.Get("/target/received.json");
        return answer ? answer->body : std::string();
    };

    ASSERT_EQ(RunProgram("demo-site", {"prepare", "--folder", demo.string(), "--base", base}).exit_code, 0);
    {
        SQLite::Database db((demo / "gw.db").string(), SQLite::OPEN_READWRITE);
        SQLite::Statement ftp_on(db,
                                 "update rule_post set FTP=1, FTPserver='127.0.0.1', FTPport=?, FTPuser='pub', "
                                 "FTPpsw='se=cret', FTPpasv=1, pathfile='/pics/'");
        ftp_on.bind(1, ftp.port);
        ftp_on.exec();
        // Secrets that are stored but must never be shown: a proxy account (the proxy itself is
        // off), the login cookies of the source site and an FTP proxy password.
        db.exec("update base set proxyuser='pu', proxypwd='proxy-secret-1'");
        db.exec("update rule_c set lgcookies='sid=cookie-secret-2'");
        db.exec("update rule_post set ftpproxypwd='ftp-proxy-secret-3', postcookies='sid=cookie-secret-4', "
                "puser='user', ppsw='pass', userlist='editor=acc-secret-5'");
    }
    const auto db_text = [&demo](const std::string& sql) {
        SQLite::Database db((demo / "gw.db").string(), SQLite::OPEN_READONLY);
        return db.execAndGet(sql).getString();
    };

    // The first list page: four articles, three pictures uploaded, everything published.
    const auto first = RunProgram("gleanwrightd", {"--folder", demo.string(), "--once"});
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("summary: articles collected 4, published 4, failed 0 (already on the target site: 0)"),
              std::string::npos)
        << first.out;
    for (const char* secret : {"se=cret", "proxy-secret-1", "cookie-secret-2", "ftp-proxy-secret-3", "cookie-secret-4",
                               "acc-secret-5"}) {
        EXPECT_EQ(first.out.find(secret), std::string::npos) << secret << " reaches the console";
        EXPECT_EQ(first.err.find(secret), std::string::npos) << secret << " reaches standard error";
    }
    EXPECT_EQ(db_text("select count(*) from list where actionflag=1 and errflag=0 and postflag=1"), "4");
    std::string json = received();
    EXPECT_EQ(Count(json, "\"time\":"), 4u) << json;
    const std::string title = "清河镇举办首届冬季农产品展销会";
    EXPECT_NE(json.find("title=" + GbkFormValue(title)), std::string::npos) << "GBK form encoding: " << json;
    EXPECT_NE(json.find("author=" + GbkFormValue("演示编辑")), std::string::npos) << json;
    std::size_t uploaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ftp_root / "pics")) {
        EXPECT_EQ(entry.path().extension(), ".png");
        EXPECT_TRUE(std::filesystem::exists(demo / "files" / entry.path().filename())) << entry.path();
        ++uploaded;
    }
    EXPECT_EQ(uploaded, 4u);

    // The next list page goes to a target that answers junk: the articles stay recorded as failed
    // publications, with their rows whole, and nothing reaches the target.
    {
        SQLite::Database db((demo / "gw.db").string(), SQLite::OPEN_READWRITE);
        SQLite::Statement junk(db, "update rule_post set URLpost=?");
        junk.bind(1, base + "news/list.html");
        junk.exec();
    }
    const auto second = RunProgram("gleanwrightd", {"--folder", demo.string(), "--once"});
    ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("summary: articles collected 2, published 0, failed 2"), std::string::npos)
        << second.out;
    EXPECT_EQ(db_text("select count(*) from list where actionflag=1 and errflag=9 and postflag=0 and link<>'' and "
                      "title<>''"),
              "2");
    EXPECT_EQ(Count(received(), "\"time\":"), 4u);

    // An article taken again is found on the target by the duplicate check and not sent twice.
    {
        SQLite::Database db((demo / "gw.db").string(), SQLite::OPEN_READWRITE);
        SQLite::Statement again(db, "update list set actionflag=0, postflag=0 where title=?");
        again.bind(1, title);
        again.exec();
        SQLite::Statement back(db, "update rule_post set URLpost=?");
        back.bind(1, base + "target/api.php?action=post");
        back.exec();
    }
    const auto third = RunProgram("gleanwrightd", {"--folder", demo.string(), "--process-article"});
    EXPECT_NE(third.out.find("状态：目标网站已有该文章"), std::string::npos) << third.out;
    SQLite::Database check((demo / "gw.db").string(), SQLite::OPEN_READONLY);
    SQLite::Statement row(check, "select errflag, postflag, actionflag from list where title=?");
    row.bind(1, title);
    ASSERT_TRUE(row.executeStep());
    EXPECT_EQ(row.getColumn(0).getInt(), 1);
    EXPECT_EQ(row.getColumn(1).getInt(), 1);
    EXPECT_EQ(row.getColumn(2).getInt(), 1);
    EXPECT_EQ(Count(received(), "\"time\":"), 4u);
}

}  // namespace

namespace {

// SIGTERM in the middle of the work ends the loop as the stop button does: the article at work
// is left as it was, to be taken again, and the closing state is saved.
TEST(EndToEnd, ATerminatedLoopLeavesEveryArticleWholeOrUntouched) {
    gwtest::TempFolder folder;
    const std::filesystem::path demo = folder.path() / "demo";
    gwtest::ChildProcess site("demo-site", {"--port", "0"});
    ASSERT_TRUE(site.WaitForOutput("/\n")) << site.output();
    const std::size_t start = site.output().find("http://127.0.0.1:");
    const std::string base = site.output().substr(start, site.output().find('\n', start) - start);
    ASSERT_EQ(RunProgram("demo-site", {"prepare", "--folder", demo.string(), "--base", base}).exit_code, 0);

    gwtest::ChildProcess loop("gleanwrightd", {"--folder", demo.string()});
    ASSERT_TRUE(loop.WaitForOutput("执行：开始处理文章", std::chrono::seconds(60))) << loop.output();
    EXPECT_EQ(loop.Stop(), 0) << loop.output();
    EXPECT_NE(loop.output().find("stopping"), std::string::npos) << loop.output();

    SQLite::Database db((demo / "gw.db").string(), SQLite::OPEN_READONLY);
    // An article stopped in the middle of its post keeps the mark of a publication in flight
    // (errflag 11), which the next run settles with the duplicate check.
    EXPECT_EQ(db.execAndGet("select count(*) from list where actionflag=0 and (postflag<>0 or errflag not in (0, 11))")
                  .getInt(),
              0);
    EXPECT_GT(db.execAndGet("select count(*) from list").getInt(), 0);
    EXPECT_EQ(db.execAndGet("select recplansel from base").getString(), ",1");
}

}  // namespace
