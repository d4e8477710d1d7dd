/*
 * Checks how LoadSettings fills a Settings from the base table, the plan table and the ini file
 * beside the database. The SettingsTest fixture creates a fresh database for each test, and Load
 * wraps LoadSettings, reporting its error as a failure. Tests cover the values before any load,
 * null columns giving defaults, and keeping earlier values when base has no row or cannot be read.
 * They also cover the comma-delimited list of timed plan ids and the callback run once per timed
 * plan.
 */
#include "store/settings.h"

#include "store/ini_file.h"
#include "store/schema.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace gw::store {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CreateDatabase(folder.path(), error)) << error;
        db.emplace(folder.path());
    }

    Settings Load() {
        Settings s;
        std::string error;
        EXPECT_TRUE(LoadSettings(*db, s, error)) << error;
        return s;
    }

    // Inserts a plan with the given id and istime flag; its name is p followed by the id, for
    // example p12.
    void AddPlan(int id, bool timed) {
        db->Execute("insert into plan (id, name, g_id, istime) values (?, ?, 1, ?)", id, "p" + std::to_string(id),
                    timed);
    }

    gwtest::TempFolder folder;
    std::optional<Connection> db;
};

// These are the values a Settings holds before LoadSettings runs. Some differ from what a load
// gives for null columns: readtimeout is 120 here but 60 after a load.
TEST(Settings, BeforeTheFirstLoad) {
    const Settings s;
    EXPECT_EQ(s.attempts, 2);
    EXPECT_EQ(s.readtimeout, 120);
    EXPECT_EQ(s.delaytime, 0);
    EXPECT_EQ(s.ScheduledPlans, ",");
    EXPECT_FALSE(IsLockSet(s));
}

TEST_F(SettingsTest, NetworkAttemptsAreRetriesPlusOne) {
    struct Case {
        std::optional<int> trymax;
        int attempts;
    };
    // attempts is trymax plus one, with null read as 1: 0 gives 1, null gives 2, and 5 gives 6.
    const Case cases[] = {{0, 1}, {std::nullopt, 2}, {1, 2}, {5, 6}};
    for (const Case& c : cases) {
        if (c.trymax) {
            db->Execute("update base set trymax = ?", *c.trymax);
        } else {
            db->Execute("update base set trymax = null");
        }
        EXPECT_EQ(Load().attempts, c.attempts) << (c.trymax ? std::to_string(*c.trymax) : "NULL");
    }
}

TEST_F(SettingsTest, EmptyColumnsGiveTheirDefaults) {
    // Null columns take the load defaults of delaytime 30 and readtimeout 60, not the 0 and 120 of
    // an unloaded Settings.
    db->Execute("update base set delaytime = null, readtimeout = null, transruleyd = null, acceptlan = null");
    const Settings s = Load();
    EXPECT_EQ(s.delaytime, 30);
    EXPECT_EQ(s.readtimeout, 60);
    EXPECT_EQ(s.transruleyd, "errorCode=<%var%>result=<%content%>");
    EXPECT_EQ(s.acceptlan, "");
}

TEST_F(SettingsTest, ReadsTheStoredValues) {
    db->Execute(
        "update base set delaytime = 7, readtimeout = 15, isproxy = 2, proxyurl = '127.0.0.1', proxyport = 1080, "
        "proxyuser = 'u', proxyget = -1, recplansel = ',3,12', isauto = 1, istrimrule = 0, "
        "transruleyd = 'r=<%content%>', reccj = 4, recplan = 9, userAgent = 'UA', Trojancode = 'sig'");
    const Settings s = Load();
    EXPECT_EQ(s.delaytime, 7);
    EXPECT_EQ(s.readtimeout, 15);
    EXPECT_EQ(s.isproxy, 2);
    EXPECT_EQ(s.proxyURL, "127.0.0.1");
    EXPECT_EQ(s.proxyport, 1080);
    EXPECT_EQ(s.proxyuser, "u");
    // A stored -1 reads as true.
    EXPECT_TRUE(s.proxyget);
    EXPECT_EQ(s.recplansel, ",3,12");
    EXPECT_TRUE(s.isauto);
    // ismini was not updated and keeps the value the new database holds.
    EXPECT_FALSE(s.ismini);
    EXPECT_FALSE(s.istrimrule);
    EXPECT_EQ(s.transruleyd, "r=<%content%>");
    EXPECT_EQ(s.reccj, 4);
    EXPECT_EQ(s.recplan, 9);
    EXPECT_EQ(s.userAgent, "UA");
    EXPECT_EQ(s.Trojancode, "sig");
    // acceptlan was not updated, so it keeps the value written at creation.
    EXPECT_EQ(s.acceptlan, "zh-CN");
}

TEST_F(SettingsTest, LockIsSetOnlyByANonBlankPassword) {
    // Empty text, or text made only of spaces, CR, LF or tab, leaves the lock unset; other text
    // sets it.
    const std::pair<const char*, bool> cases[] = {{"", false}, {"   ", false}, {"\r\n\t", false}, {"cGFzcw==", true}};
    for (const auto& [stored, locked] : cases) {
        db->Execute("update base set lockpwd = ?", stored);
        EXPECT_EQ(IsLockSet(Load()), locked) << '"' << stored << '"';
    }
}

TEST_F(SettingsTest, TimedPlanIdsListThePlansWithATimeWindow) {
    // With no timed plans the list is a lone comma. Each timed plan adds its id and a comma, so
    // plans 3 and 12 give ,3,12, and plan 5, with istime 0, is left out.
    EXPECT_EQ(Load().TimedPlanIds, ",");
    AddPlan(3, true);
    AddPlan(5, false);
    AddPlan(12, true);
    EXPECT_EQ(Load().TimedPlanIds, ",3,12,");
}

TEST_F(SettingsTest, PumpRunsAfterEveryTimedPlan) {
    AddPlan(1, true);
    AddPlan(2, true);
    AddPlan(3, false);
    int pumped = 0;
    Settings s;
    std::string error;
    // The callback runs once for each timed plan, here plans 1 and 2, and not for plan 3.
    ASSERT_TRUE(LoadSettings(*db, s, error, [&] { ++pumped; }));
    EXPECT_EQ(pumped, 2);
}

TEST_F(SettingsTest, LoadResetsScheduledPlans) {
    Settings s;
    s.ScheduledPlans = ",4,";
    std::string error;
    ASSERT_TRUE(LoadSettings(*db, s, error));
    EXPECT_EQ(s.ScheduledPlans, ",");
}

// Deleting the base row leaves every value read from it unchanged, and ScheduledPlans too, which a
// normal load resets. TimedPlanIds is still rebuilt from the plan table, giving ,8,.
TEST_F(SettingsTest, MissingBaseRowKeepsThePreviousValues) {
    Settings s = Load();
    s.delaytime = 77;
    s.attempts = 9;
    s.userAgent = "kept";
    s.ScheduledPlans = ",4,";
    db->Execute("delete from base");
    AddPlan(8, true);
    std::string error;
    ASSERT_TRUE(LoadSettings(*db, s, error)) << error;
    EXPECT_EQ(s.delaytime, 77);
    EXPECT_EQ(s.attempts, 9);
    EXPECT_EQ(s.userAgent, "kept");
    EXPECT_EQ(s.ScheduledPlans, ",4,");
    EXPECT_EQ(s.TimedPlanIds, ",8,");
}

// A missing plan table is not an error: TimedPlanIds becomes empty and base values still load,
// with delaytime coming out as 30 rather than the unloaded 0.
TEST_F(SettingsTest, UnreadablePlanTableGivesNoTimedPlans) {
    db->Execute("drop table plan");
    Settings s;
    s.TimedPlanIds = ",1,";
    std::string error;
    EXPECT_TRUE(LoadSettings(*db, s, error)) << error;
    EXPECT_EQ(s.TimedPlanIds, ",");
    EXPECT_EQ(s.delaytime, 30);
}

// Without a base table the load fails with an error and changes nothing, not even TimedPlanIds,
// though the plan table is still there.
TEST_F(SettingsTest, UnreadableBaseTableLeavesSettingsUntouched) {
    db->Execute("drop table base");
    Settings s;
    s.delaytime = 42;
    s.TimedPlanIds = ",1,";
    std::string error;
    EXPECT_FALSE(LoadSettings(*db, s, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(s.delaytime, 42);
    EXPECT_EQ(s.TimedPlanIds, ",1,");
}

}  // namespace
}  // namespace gw::store

namespace gw::store {
namespace {

// The limits come from Gleanwright.ini beside gw.db; what is missing or not a positive number
// keeps its default.
TEST_F(SettingsTest, LimitsAndCertificateExceptionsFromTheIni) {
    const LimitSettings defaults;
    Settings s = Load();
    // With no ini file both byte limits are 32 MiB, since 32 shifted left by 20 is 33554432.
    EXPECT_EQ(s.limits.page_bytes, 32LL << 20);
    EXPECT_EQ(s.limits.inflated_bytes, 32LL << 20);
    EXPECT_EQ(s.limits.file_bytes, defaults.file_bytes);
    EXPECT_TRUE(s.limits.insecure_hosts.empty());

    // inflated_bytes=-5, page_seconds=abc and file_seconds=0 are not positive numbers, so they
    // keep their defaults, and picture_height is absent. The section and key names appear in mixed
    // case, and the host list mixes commas, a semicolon and spaces.
    folder.Write(kIniFileName,
                 "[limits]\npage_bytes=1048576\ninflated_bytes=-5\nfile_bytes=5000000000\npage_seconds=abc\n"
                 "file_seconds=0\nslow_bytes_per_second=10\nslow_seconds=3\npicture_width=800\n"
                 "picture_pixels=640000\npicture_memory_bytes=1048576\npicture_seconds=2\n"
                 "[TLS]\nInsecure_Hosts=Old.Example.org, intranet ;legacy.example.net\nca_file= /etc/x/ca.pem \n");
    s = Load();
    EXPECT_EQ(s.limits.page_bytes, 1048576);
    EXPECT_EQ(s.limits.inflated_bytes, defaults.inflated_bytes);
    EXPECT_EQ(s.limits.file_bytes, 5000000000LL);  // beyond 32 bits
    EXPECT_EQ(s.limits.page_seconds, defaults.page_seconds);
    EXPECT_EQ(s.limits.file_seconds, defaults.file_seconds);
    EXPECT_EQ(s.limits.slow_bytes_per_second, 10);
    EXPECT_EQ(s.limits.slow_seconds, 3);
    EXPECT_EQ(s.limits.picture_width, 800);
    EXPECT_EQ(s.limits.picture_height, defaults.picture_height);
    EXPECT_EQ(s.limits.picture_pixels, 640000);
    EXPECT_EQ(s.limits.picture_memory_bytes, 1048576);
    EXPECT_EQ(s.limits.picture_seconds, 2);
    // Hosts are split at commas, semicolons and spaces, and are lower-cased.
    EXPECT_EQ(s.limits.insecure_hosts, (std::vector<std::string>{"old.example.org", "intranet", "legacy.example.net"}));
    // The spaces around the ca_file value are trimmed.
    EXPECT_EQ(s.limits.ca_file, "/etc/x/ca.pem");
}

}  // namespace
}  // namespace gw::store
