#pragma once
// The demo site running on a port of its own and a program folder prepared against it, for the
// tests that run gleanwrightd over it; Posts() counts what the demo target has received.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace gwtest {

inline std::string DbText(const std::filesystem::path& database, const std::string& sql) {
    SQLite::Database db(database.string(), SQLite::OPEN_READWRITE);
    return db.execAndGet(sql).getString();
}

struct DemoFolder {
    // Waits for the site and prepares the folder; call with ASSERT_NO_FATAL_FAILURE.
    void Prepare() {
        ASSERT_TRUE(site.WaitForOutput("/\n")) << site.output();
        const std::size_t start = site.output().find("http://127.0.0.1:");
        ASSERT_NE(start, std::string::npos);
        base = site.output().substr(start, site.output().find('\n', start) - start);
        ASSERT_EQ(RunProgram("demo-site", {"prepare", "--folder", demo.string(), "--base", base}).exit_code, 0);
    }
    int Posts() const {
        httplib::Client target("127.0.0.1", std::stoi(base.substr(17)));
        const auto answer = target.Get("/target/received.json");
        const std::string json = answer ? answer->body : std::string();
        int n = 0;
        for (std::size_t at = json.find("\"time\":"); at != std::string::npos; at = json.find("\"time\":", at + 1)) ++n;
        return n;
    }
    std::filesystem::path Db() const { return demo / "gw.db"; }

    TempFolder folder;
    std::filesystem::path demo = folder.path() / "demo";
    ChildProcess site{"demo-site", {"--port", "0"}};
    std::string base;
};

}  // namespace gwtest
