// gwtool fetch: one page with the settings of a database, against a server in the test.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::RunProgram;

class GwtoolFetch : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = http.server();
        s.Get("/gbk", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>\xD6\xD0\xCE\xC4</p>", "text/html");
        });
        s.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("agent=" + req.get_header_value("User-Agent"), "text/plain");
        });
        s.Get("/moved", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(http.Url("/gbk")); });
        s.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        http.Start();

        folder = (dir.path() / "gw").string();
        ASSERT_EQ(RunProgram("gwtool", {"db", "init", "--folder", folder}).exit_code, 0);
        SQLite::Database db(folder + "/gw.db", SQLite::OPEN_READWRITE);
        db.exec("update base set userAgent = 'FromTheDatabase/1.0'");
    }

    gwtest::TestHttpServer http;
    gwtest::TempFolder dir;
    std::string folder;
};

TEST_F(GwtoolFetch, PrintsTheDecodedTextAndTellsWhereItCameFrom) {
    struct Case {
        std::vector<std::string> args;
        std::string out, final_path;
    } cases[] = {
        {{"/gbk"}, "<p>中文</p>", "/gbk"},
        {{"/gbk", "--charset", "2"}, "<p>中文</p>", "/gbk"},
        {{"/gbk", "--charset", "1"}, "<p>\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD</p>", "/gbk"},
        {{"/moved"}, "<p>中文</p>", "/gbk"},
        {{"/agent"}, "agent=FromTheDatabase/1.0", "/agent"},
    };
    for (auto c : cases) {
        c.args[0] = http.Url(c.args[0]);
        c.args.insert(c.args.begin(), "fetch");
        c.args.insert(c.args.end(), {"--folder", folder});
        const auto r = RunProgram("gwtool", c.args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "address: " + http.Url(c.final_path) + "\nstatus: 200\n");
    }
}

TEST_F(GwtoolFetch, FailuresSayWhy) {
    auto r = RunProgram("gwtool", {"fetch", http.Url("/gone"), "--folder", folder});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err,
              "address: " + http.Url("/gone") + "\nstatus: 404\ngwtool: the page could not be fetched: HTTP 404\n");

    // The client's own reason: a host that does not exist, a port where nothing listens, a limit
    // of Gleanwright.ini.
    std::ofstream(std::filesystem::path(folder) / "Gleanwright.ini") << "[limits]\npage_bytes=10\n";
    const std::pair<std::string, std::string> causes[] = {
        {"http://no-such-host.invalid/", "gwtool: the page could not be fetched: Could not resolve host: no-such-host.invalid\n"},
        {"http://127.0.0.1:1/", "gwtool: the page could not be fetched: Failed to connect to 127.0.0.1 port 1"},
        {http.Url("/gbk"), "gwtool: the page could not be fetched: 内容超过大小上限，已截断（[limits] page_bytes = 10 字节）（HTTP 200）\n"},
    };
    for (const auto& [address, cause] : causes) {
        r = RunProgram("gwtool", {"fetch", address, "--folder", folder});
        EXPECT_EQ(r.exit_code, 3) << address;
        EXPECT_NE(r.err.find(cause), std::string::npos) << r.err;
    }

    r = RunProgram("gwtool", {"fetch", http.Url("/gbk"), "--folder", dir.path().string()});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("gw.db"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    EXPECT_EQ(RunProgram("gwtool", {"fetch", http.Url("/gbk"), "--charset", "3"}).exit_code, 1);
    EXPECT_EQ(RunProgram("gwtool", {"fetch"}).exit_code, 1);
}

}  // namespace
