#include "engine/auto_start.h"
#include "engine/closing.h"
#include "engine/product_keys.h"
#include "engine/start_checks.h"
#include "engine/wait_pumping.h"

#include "store/ini_file.h"
#include "store/upgrade_backup.h"
#include "support/database_files.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace gw::engine {
namespace {

using gwtest::Value;

class StartHost : public gwtest::RecordingHost {
public:
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    std::vector<std::string> statuses;
};

class StartChecks : public ::testing::Test {
protected:
    // A stop asked for before the start ends the pauses at once; the checks still run.
    void SetUp() override { state.StopFlag = true; }

    std::filesystem::path Database() const { return folder.path() / "gw.db"; }
    std::filesystem::path Backup() const { return folder.path() / store::kWorkingBackupName; }
    bool Run() { return RunStartChecks(folder.path(), "", host, state, result); }

    gwtest::TempFolder folder;
    StartHost host;
    EngineState state;
    StartResult result;
};

TEST_F(StartChecks, ACurrentDatabasePasses) {
    gwtest::WriteCurrentSchemaAt(Database(), "2.6", {"update base set productver = 20300"});
    EXPECT_TRUE(Run());
    EXPECT_EQ(host.statuses, std::vector<std::string>{kUpgradingText});
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(result.lock.has_value());
    EXPECT_EQ(result.productver, 20300);
}

TEST_F(StartChecks, SecretsReadableByOthersAreNarrowedAtStart) {
    gwtest::WriteCurrentSchemaAt(Database(), "2.6");
    const auto ini = store::IniPath(folder.path());
    ASSERT_TRUE(store::IniWriteString(ini, "show", "Top", "1"));
    const std::filesystem::path dated = folder.path() / "gwdb20250101.bak";
    std::ofstream(dated) << "old";
    for (const auto& file : {Database(), ini, dated}) std::filesystem::permissions(file, std::filesystem::perms(0644));
    EXPECT_TRUE(Run());
    for (const auto& file : {Database(), ini, dated}) {
        EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600)) << file;
        const std::string name = file.filename().string();
        EXPECT_TRUE(std::any_of(host.lines.begin(), host.lines.end(), [&name](const auto& line) {
            return line.text == "提示：" + name + "的访问权限由0644改为0600，其他用户不能再读取";
        })) << name;
    }
    for (const char* journal : {"gw.db-wal", "gw.db-shm"}) {
        if (std::filesystem::exists(folder.path() / journal)) {
            EXPECT_EQ(std::filesystem::status(folder.path() / journal).permissions(), std::filesystem::perms(0600))
                << journal;
        }
    }
}

TEST_F(StartChecks, EachFailureHasItsTexts) {
    const struct {
        const char* name;
        void (*prepare)(const std::filesystem::path& folder);
        std::vector<std::string> statuses;
        std::vector<std::string> messages;
    } cases[] = {
        {"no database",
         [](const std::filesystem::path&) {},
         {kMissingDatabaseText},
         {"程序文件夹中缺少数据库文件gw.db"}},
        {"not a database",
         [](const std::filesystem::path& dir) {
             std::ofstream(dir / "gw.db") << "no database at all, but long enough";
         },
         {kConnectionText},
         {kConnectionMessage}},
        {"upgrade fails",
         [](const std::filesystem::path& dir) { gwtest::Write247(dir / "gw.db", {"drop table list"}); },
         {kUpgradingText, kUpgradeFailedText},
         {"表[list]更新失败,请手动修改字段[paras]为备注类型或使用最新数据库!", kUpgradeFailedMessage}},
    };
    for (const auto& c : cases) {
        gwtest::TempFolder other;
        c.prepare(other.path());
        StartHost fresh;
        StartResult outcome;
        EXPECT_FALSE(RunStartChecks(other.path(), "", fresh, state, outcome)) << c.name;
        EXPECT_EQ(fresh.statuses, c.statuses) << c.name;
        EXPECT_EQ(fresh.messages, c.messages) << c.name;
    }
}

TEST_F(StartChecks, ASecondCopyInTheSameFolderIsRefused) {
    gwtest::WriteCurrentSchemaAt(Database(), "2.6");
    ASSERT_TRUE(Run());
    const auto link = folder.path() / "link";
    std::filesystem::create_directory_symlink(folder.path(), link);
    for (const std::filesystem::path& spelling : {folder.path(), link, folder.path() / "." / ""}) {
        StartHost second;
        StartResult refused;
        EXPECT_FALSE(RunStartChecks(spelling, "", second, state, refused)) << spelling;
        EXPECT_EQ(second.statuses, std::vector<std::string>{kSecondCopyText});
        EXPECT_EQ(second.messages, std::vector<std::string>{kSecondCopyMessage});
    }
    // Another folder is another program.
    gwtest::TempFolder other;
    gwtest::WriteCurrentSchemaAt(other.path() / "gw.db", "2.6");
    StartHost beside;
    StartResult passed;
    EXPECT_TRUE(RunStartChecks(other.path(), "", beside, state, passed));
}

TEST_F(StartChecks, ALeftOverBackupReplacesTheDatabaseBeforeTheUpgrade) {
    gwtest::WriteCurrentSchemaAt(Backup(), "2.5", {"insert into plan (name) values ('from the backup')"});
    gwtest::WriteCurrentSchemaAt(Database(), "2.5", {"insert into plan (name) values ('half upgraded')"});
    EXPECT_TRUE(Run());
    EXPECT_EQ(Value(Database(), "select softver || ' ' || group_concat(name) from base, plan"), "2.6 from the backup");
    EXPECT_FALSE(std::filesystem::exists(Backup()));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / store::DatedBackupName()));
}

TEST_F(StartChecks, ABackupThatOutlivedAFinishedUpgradeStopsTheStart) {
    gwtest::WriteCurrentSchemaAt(Database(), "2.6", {"insert into plan (name) values ('work since')"});
    // Neither renamed (today's name is taken) nor deleted (a folder with something in it).
    std::filesystem::create_directories(Backup() / "held");
    std::ofstream(folder.path() / store::DatedBackupName()) << "taken";
    EXPECT_FALSE(Run());
    EXPECT_EQ(host.statuses, std::vector<std::string>{kStaleBackupText});
    EXPECT_EQ(host.messages, std::vector<std::string>{kStaleBackupMessage});
    EXPECT_EQ(Value(Database(), "select name from plan"), "work since");
}

TEST(WaitPumping, PumpsUntilAStopIsAsked) {
    struct StoppingHost : gwtest::RecordingHost {
        EngineState* state = nullptr;
        void Pump() override {
            if (++pumps == 3) state->StopFlag = true;
        }
    } host;
    EngineState state;
    host.state = &state;
    WaitPumping(host, state, 60000);
    EXPECT_EQ(host.pumps, 3);
    WaitPumping(host, state, 60000);
    EXPECT_EQ(host.pumps, 4);
}

// A front end without windows does not sleep through the pauses that only let a window
// repaint: it pumps once (the stop check and the second's tick still run) and goes on. Longer
// waits are pauses of the work itself and are waited out there too.
TEST(WaitPumping, AHostWithoutWindowsPumpsOnceForAWindowPause) {
    struct Headless : gwtest::RecordingHost {
        EngineState* state = nullptr;
        bool HasWindows() const override { return false; }
        void Pump() override {
            if (++pumps == 2) state->StopFlag = true;
        }
    } host;
    EngineState state;
    host.state = &state;
    WaitPumping(host, state, kWindowPauseMs);
    EXPECT_EQ(host.pumps, 1);
    EXPECT_FALSE(state.StopFlag);
    WaitPumping(host, state, 60000);  // waited out until the stop, not cut short to one pump
    EXPECT_EQ(host.pumps, 2);
}

class StartState : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(store::CreateDatabase(folder.path(), error)) << error;
        db.emplace(folder.path());
    }
    std::filesystem::path Ini() const { return store::IniPath(folder.path()); }
    std::string Get(const std::string& sql) const { return Value(folder.path() / "gw.db", sql); }

    gwtest::TempFolder folder;
    std::optional<store::Connection> db;
};

TEST_F(StartState, BothSidesOfTheProductVersionEndWithTheLarger) {
    const struct {
        int ini_ver;  // 0: no key
        int productver;
        int expected;
    } cases[] = {{0, 20000, 20000}, {20500, 20000, 20500}, {19000, 20000, 20000}, {20000, 20000, 20000}};
    for (const auto& c : cases) {
        std::filesystem::remove(Ini());
        if (c.ini_ver) store::IniWriteInteger(Ini(), "product", "ver", c.ini_ver);
        db->Execute("update base set productver=?", c.productver);
        EXPECT_EQ(WriteProductKeys(*db, Ini(), "gleanwrightd", c.productver), c.expected);
        EXPECT_EQ(store::IniReadInteger(Ini(), "product", "ver", 0), c.expected);
        EXPECT_EQ(Get("select productver from base"), std::to_string(c.expected));
        EXPECT_EQ(store::IniReadString(Ini(), "product", "softname", ""), "gleanwrightd");
        EXPECT_FALSE(store::IniReadString(Ini(), "product", "type", "").empty());
    }
}

TEST(IsAutomaticStart, TheSettingOrAnArgumentBeginningWithAuto) {
    const struct {
        bool isauto;
        std::vector<std::string> arguments;
        bool expected;
    } cases[] = {
        {true, {}, true},
        {false, {}, false},
        {false, {"/auto"}, true},
        {false, {"x", "/AUTO"}, true},
        {false, {"/Autostart"}, true},
        {false, {"/aut"}, false},
        {false, {"x/auto"}, false},
        {false, {"-auto", "auto"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAutomaticStart(c.isauto, c.arguments), c.expected) << ::testing::PrintToString(c.arguments);
    }
}

TEST(PlanIds, ReadAndWrittenAsRecplanselHoldsThem) {
    EXPECT_EQ(PlanIdsOf(",3,12"), (std::vector<std::int64_t>{3, 12}));
    EXPECT_EQ(PlanIdsOf(",3,,x,7, 8 ,"), (std::vector<std::int64_t>{3, 7, 8}));
    EXPECT_TRUE(PlanIdsOf("").empty());
    EXPECT_EQ(PlanIdsText({3, 12}), ",3,12");
    EXPECT_EQ(PlanIdsText({}), "");
}

// What one run keeps at its close, the next automatic start resumes once.
TEST_F(StartState, ClosingKeepsWhatTheNextAutomaticStartResumesOnce) {
    store::Settings settings;
    settings.reccj = 4;
    settings.recmg = 5;
    settings.recpost = 6;
    settings.recplan = 7;
    EngineState closing;
    closing.CurrentPlanId = "12";
    EXPECT_TRUE(SaveClosingState(*db, Ini(), settings, {3, 12}, closing));
    EXPECT_TRUE(closing.StopFlag);
    EXPECT_EQ(Get("select reccj || recmg || recpost || recplan || recplansel from base"), "4567,3,12");
    EXPECT_EQ(store::IniReadString(Ini(), "base", "curplanid", ""), "12");

    store::Settings loaded;
    std::string error;
    ASSERT_TRUE(store::LoadSettings(*db, loaded, error)) << error;
    EngineState next;
    EXPECT_EQ(BeginAutomaticStart(Ini(), loaded, next), (std::vector<std::int64_t>{3, 12}));
    EXPECT_EQ(next.CurrentPlanId, "12");
    EXPECT_TRUE(next.AutoMode);
    EXPECT_EQ(store::IniReadString(Ini(), "base", "curplanid", "missing"), "");

    EngineState again;
    BeginAutomaticStart(Ini(), loaded, again);
    EXPECT_EQ(again.CurrentPlanId, "");
}

}  // namespace
}  // namespace gw::engine
