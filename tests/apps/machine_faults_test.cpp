// gleanwrightd --once over the demo site on a machine with faults: a download folder that is
// read-only or full, a program folder that is read-only or full. The program runs in a mount
// namespace of its own (unshare), where the folder is remounted read-only or replaced by a tiny
// tmpfs; nothing outside the test's folder is touched. For each: the work log names what failed
// and why, no article is published with a file missing or counted as done without its outcome,
// gw.db stays sound, and the next run without the fault finishes the work. A database locked by
// another client needs no namespace and runs everywhere.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>

#include "support/demo_folder.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::ProgramResult;
using gwtest::DbText;
using gwtest::RunProgram;

constexpr const char* kUnshare = "/usr/bin/unshare";

bool NamespacesWork() {
    if (!std::filesystem::exists(kUnshare)) return false;
    return RunProgram(kUnshare, {"-rm", "sh", "-c", "mount -t tmpfs -o size=4k tmpfs /mnt 2>/dev/null || "
                                                    "mount -t tmpfs -o size=4k tmpfs /tmp"})
               .exit_code == 0;
}

// Runs gleanwrightd after the setup script, in a mount namespace; $D is the demo folder. The
// script ends with the program's exit status; "after" runs once the program ended.
ProgramResult RunWithFault(const std::filesystem::path& demo, const std::string& setup, const std::string& after,
                           const std::vector<std::string>& args) {
    const std::string script = "set -e\nD=\"$1\"; shift\n" + setup + "\nset +e\n\"$@\"\nrc=$?\n" + after + "\nexit $rc\n";
    std::vector<std::string> all{"-rm", "sh", "-c", script, "sh", demo.string(),
                                 std::string(GW_BIN_DIR) + "/gleanwrightd", "--folder", demo.string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(kUnshare, all);
}

void Exec(const std::filesystem::path& database, const std::string& sql) {
    SQLite::Database db(database.string(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

class MachineFaults : public ::testing::Test, protected gwtest::DemoFolder {
protected:
    void SetUp() override {
        namespaces = NamespacesWork();
        ASSERT_NO_FATAL_FAILURE(Prepare());
    }
    void DownloadFolderFault(const std::string& setup);
    void ProgramFolderFault(const std::string& setup, const std::string& after, const std::string& said);

    bool namespaces = false;
};

// One fault of the download folder: the first run meets it, the second runs without it.
void MachineFaults::DownloadFolderFault(const std::string& setup) {
    if (!namespaces) GTEST_SKIP() << "no mount namespaces here (unshare -rm)";
    const ProgramResult run = RunWithFault(demo, setup, "", {"--once"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    // The download's failure in the work log. The system's reason ("Read-only file system", "No
    // space left on device") is added by the download routine where it names its causes.
    EXPECT_NE(run.out.find("状态：文件下载失败"), std::string::npos) << run.out;
    EXPECT_EQ(DbText(Db(), "pragma integrity_check"), "ok");
    // Every article that was published had its pictures; the others failed with errflag 7 and
    // are not counted as published.
    const int published = std::stoi(DbText(Db(), "select count(*) from list where postflag=1"));
    EXPECT_EQ(Posts(), published) << run.out;
    EXPECT_EQ(DbText(Db(), "select count(*) from list where actionflag=1 and errflag=0"), std::to_string(published));
    EXPECT_NE(DbText(Db(), "select count(*) from list where actionflag=1 and errflag=7"), "0");
    EXPECT_EQ(DbText(Db(), "select count(*) from list where actionflag=0 and errflag<>0"), "0");

    // The fault is gone: the failed articles, taken again, are published with their pictures.
    Exec(Db(), "update list set actionflag=0, errflag=0 where postflag=0");
    const ProgramResult next = RunProgram("gleanwrightd", {"--folder", demo.string(), "--once"});
    EXPECT_EQ(next.exit_code, 0) << next.out;
    EXPECT_EQ(DbText(Db(), "select count(*) from list where postflag=0"), "0") << next.out;
    EXPECT_EQ(Posts(), std::stoi(DbText(Db(), "select count(*) from list where postflag=1")));
    EXPECT_EQ(DbText(Db(), "pragma integrity_check"), "ok");
}

TEST_F(MachineFaults, AReadOnlyDownloadFolder) {
    DownloadFolderFault("mount --bind \"$D/files\" \"$D/files\"\nmount -o remount,ro,bind \"$D/files\"");
}

TEST_F(MachineFaults, AFullDownloadFolder) {
    DownloadFolderFault("mount -t tmpfs -o size=8k tmpfs \"$D/files\"\n"
                        "dd if=/dev/zero of=\"$D/files/filler\" bs=1k count=64 2>/dev/null || true");
}

// The program folder cannot be written at all: the start says so and stops, nothing is posted,
// gw.db and Gleanwright.ini stay as they were, and the next run does the work.
void MachineFaults::ProgramFolderFault(const std::string& setup, const std::string& after, const std::string& said) {
    if (!namespaces) GTEST_SKIP() << "no mount namespaces here (unshare -rm)";
    const std::string ini_before = gwtest::ReadFile(demo / "Gleanwright.ini");
    const ProgramResult run = RunWithFault(demo, setup, after, {"--once"});
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(said), std::string::npos) << run.out << run.err;
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(DbText(Db(), "pragma integrity_check"), "ok");
    EXPECT_EQ(DbText(Db(), "select count(*) from list"), "0");
    EXPECT_EQ(gwtest::ReadFile(demo / "Gleanwright.ini"), ini_before);

    const ProgramResult next = RunProgram("gleanwrightd", {"--folder", demo.string(), "--once"});
    EXPECT_EQ(next.exit_code, 0) << next.out;
    EXPECT_NE(DbText(Db(), "select count(*) from list where postflag=1"), "0") << next.out;
    EXPECT_EQ(Posts(), std::stoi(DbText(Db(), "select count(*) from list where postflag=1")));
}

TEST_F(MachineFaults, AReadOnlyProgramFolder) {
    ProgramFolderFault("mount --bind \"$D\" \"$D\"\nmount -o remount,ro,bind \"$D\"", "",
                       "程序文件夹无法写入，不能建立锁定文件，启动失败");
}

TEST_F(MachineFaults, AFullProgramFolder) {
    // The folder's files on a tmpfs with no room left; copied out again for the checks.
    ProgramFolderFault(
        "S=$(mktemp -d)\ncp -a \"$D/.\" \"$S/\"\nmount -t tmpfs -o size=2m tmpfs \"$D\"\ncp -a \"$S/.\" \"$D/\"\n"
        "dd if=/dev/zero of=\"$D/filler\" bs=4k count=4096 2>/dev/null || true",
        "rm -f \"$D/filler\"\nO=$(mktemp -d)\ncp -a \"$D/.\" \"$O/\"\numount \"$D\"\ncp -a \"$O/.\" \"$D/\"\n"
        "rm -rf \"$O\" \"$S\"",
        "数据库连接错误，启动失败");
}

// Another client holds gw.db's write lock for the whole run (a backup tool, a second SQLite
// shell): the run ends with status 4 and the cause instead of trying again and again, nothing
// is posted, and the run after the lock is gone does the work.
TEST_F(MachineFaults, ADatabaseLockedByAnotherClient) {
    ProgramResult run;
    {
        SQLite::Database locker(Db().string(), SQLite::OPEN_READWRITE);
        locker.exec("begin immediate");
        run = RunProgram("gleanwrightd", {"--folder", demo.string(), "--once"});
    }
    EXPECT_EQ(run.exit_code, 4) << run.out << run.err;
    EXPECT_NE(run.out.find("错误：数据库gw.db无法写入，暂停工作60秒后重试（原因：database is locked）"), std::string::npos)
        << run.out;
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(DbText(Db(), "pragma integrity_check"), "ok");

    const ProgramResult next = RunProgram("gleanwrightd", {"--folder", demo.string(), "--once"});
    EXPECT_EQ(next.exit_code, 0) << next.out;
    EXPECT_NE(DbText(Db(), "select count(*) from list where postflag=1"), "0") << next.out;
    EXPECT_EQ(Posts(), std::stoi(DbText(Db(), "select count(*) from list where postflag=1")));
}

// The target is down for a while: its articles go back to the queue instead of failing for
// good, and once the target is back (and their time has come) they are published, once each.
TEST_F(MachineFaults, ATargetThatIsDownForAWhile) {
    const std::string post = DbText(Db(), "select URLpost from rule_post");
    Exec(Db(), "update rule_post set URLpost='http://127.0.0.1:1/target/api.php?action=post'");
    const ProgramResult run = RunProgram("gleanwrightd", {"--folder", demo.string(), "--once"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("summary: articles collected 4, published 0, failed 0 (already on the target site: 0), "
                           "to be tried again: 4"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(DbText(Db(), "select count(*) from list where actionflag=0 and errflag=9 and tries=1 and retrytime>''"), "4");

    // Back up, and the ten minutes are over.
    SQLite::Database db(Db().string(), SQLite::OPEN_READWRITE);
    SQLite::Statement back(db, "update rule_post set URLpost=?");
    back.bind(1, post);
    back.exec();
    db.exec("update list set retrytime=''");
    const ProgramResult next = RunProgram("gleanwrightd", {"--folder", demo.string(), "--once"});
    EXPECT_EQ(next.exit_code, 0) << next.out;
    EXPECT_EQ(DbText(Db(), "select count(*) from list where postflag=1 and actionflag=1 and errflag=0 and tries=1"), "4")
        << next.out;
    EXPECT_EQ(Posts(), std::stoi(DbText(Db(), "select count(*) from list where postflag=1")));
}

}  // namespace
