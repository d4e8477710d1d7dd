// gwtool db copy: a demo gw.db moved into a real PostgreSQL server and back, row for row.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <charconv>

#include "store/postgres_connection.h"
#include "support/postgres_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::RunProgram;

// Every row of every table (and the ids each table handed out) as typed text: 1, '1' and 1.0 differ,
// and reals show all their digits.
std::vector<std::string> Dump(const std::filesystem::path& db_file) {
    SQLite::Database db(db_file.string(), SQLite::OPEN_READONLY);
    std::vector<std::string> lines;
    SQLite::Statement tables(db, "select name from sqlite_master where type = 'table' order by name");
    while (tables.executeStep()) {
        const std::string table = tables.getColumn(0).getString();
        const std::string order = table == "sqlite_sequence" ? "name" : "rowid";
        SQLite::Statement rows(db, "select * from \"" + table + "\" order by " + order);
        while (rows.executeStep()) {
            std::string line = table;
            for (int i = 0; i < rows.getColumnCount(); ++i) {
                const auto value = rows.getColumn(i);
                line += " | " + std::to_string(value.getType()) + ":";
                if (value.isFloat()) {
                    char text[32];
                    line.append(text, std::to_chars(text, text + sizeof text, value.getDouble()).ptr);
                } else {
                    line += value.getString();
                }
            }
            lines.push_back(line);
        }
    }
    return lines;
}

// The demo folder, with the values a copy most easily gets wrong.
std::filesystem::path DemoDatabase(const gwtest::TempFolder& dir) {
    auto folder = dir.path() / "demo";
    EXPECT_EQ(RunProgram("demo-site", {"prepare", "--folder", folder.string(), "--base", "http://127.0.0.1:1/"}).exit_code,
              0);
    SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
    db.exec("update rule_key set logow = 0.1 + 0.2, logoh = -1e300");
    db.exec("insert into list (planid, title, link, paras, posttime) values "
            "(1, '标题 ''quoted'' \\ back', 'http://127.0.0.1:1/a', 'line1' || char(13, 10) || 'line2', null), "
            "(1, 9223372036854775807, 'http://127.0.0.1:1/big', '', ''), "
            "(1, 'Gone', 'http://127.0.0.1:1/gone', '', '2026-01-02 03:04:05')");
    db.exec("update list set cid = 9223372036854775807 where title = 'Gone'");
    db.exec("insert into list (id, planid, title, link) values (1000, 1, 'last', 'x')");
    // The last id is deleted: the copy must still never hand it out again.
    db.exec("delete from list where id = 1000");
    db.exec("insert into plan_lease (planid, holder, expiry) values (1, 'host:42', 1800000000)");
    return folder;
}

TEST(GwtoolDbCopy, ADemoDatabaseComesBackFromPostgresRowForRow) {
    GW_SHARED_POSTGRES(server);
    gwtest::TempFolder dir;
    const auto demo = DemoDatabase(dir);
    const std::string url = server.NewDatabase("copy_round_trip");

    auto r = RunProgram("gwtool", {"db", "copy", "--to", url, "--folder", demo.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("list: "), std::string::npos) << r.out;

    std::string error;
    auto pg = gw::store::PostgresConnection::Open(url, error);
    ASSERT_TRUE(pg) << error;
    EXPECT_EQ(pg->Run("select count(*) from list where title = $1", {"GONE"}).Text(0, 0), "1");
    // New rows on PostgreSQL count on after the highest id gw.db ever gave.
    EXPECT_EQ(pg->Run("select pg_sequence_last_value(pg_get_serial_sequence('list', 'id')::regclass)").Text(0, 0),
              "1000");

    const auto back = dir.path() / "back";
    r = RunProgram("gwtool", {"db", "copy", "--from", url, "--folder", back.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Dump(back / "gw.db"), Dump(demo / "gw.db"));
}

TEST(GwtoolDbCopy, NeitherSideIsEverOverwritten) {
    GW_SHARED_POSTGRES(server);
    gwtest::TempFolder dir;
    const auto demo = DemoDatabase(dir);
    const std::string url = server.NewDatabase("copy_no_overwrite");
    ASSERT_EQ(RunProgram("gwtool", {"db", "copy", "--to", url, "--folder", demo.string()}).exit_code, 0);

    const auto before = Dump(demo / "gw.db");
    auto r = RunProgram("gwtool", {"db", "copy", "--to", url, "--folder", demo.string()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("already holds a store"), std::string::npos) << r.err;
    r = RunProgram("gwtool", {"db", "copy", "--from", url, "--folder", demo.string()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
    EXPECT_EQ(Dump(demo / "gw.db"), before);
}

// SQLite lets text into a number column; PostgreSQL does not. The copy stops naming the row and
// leaves the database empty, so that it can be run again once the row is mended.
TEST(GwtoolDbCopy, AValueOfTheWrongTypeStopsTheCopyAndLeavesNothingBehind) {
    GW_SHARED_POSTGRES(server);
    gwtest::TempFolder dir;
    const auto demo = DemoDatabase(dir);
    {
        SQLite::Database db((demo / "gw.db").string(), SQLite::OPEN_READWRITE);
        db.exec("update list set chkflag = 'yes' where title = 'Gone'");
    }
    const std::string url = server.NewDatabase("copy_wrong_type");
    auto r = RunProgram("gwtool", {"db", "copy", "--to", url, "--folder", demo.string()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("table list, row "), std::string::npos) << r.err;
    std::string error;
    auto pg = gw::store::PostgresConnection::Open(url, error);
    ASSERT_TRUE(pg) << error;
    EXPECT_EQ(pg->Run("select count(*) from pg_tables where schemaname = 'public'").Text(0, 0), "0");

    {
        SQLite::Database db((demo / "gw.db").string(), SQLite::OPEN_READWRITE);
        db.exec("update list set chkflag = 1 where title = 'Gone'");
    }
    r = RunProgram("gwtool", {"db", "copy", "--to", url, "--folder", demo.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(GwtoolDbCopy, BadAddressesAndArgumentsFailWithTheirReason) {
    gwtest::TempFolder dir;
    const std::string folder = dir.path().string();
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* says;
    };
    for (const Case& c : {
             Case{{"--to", "mysql://127.0.0.1/x"}, 1, "not a PostgreSQL address"},
             Case{{"--from", "postgresql://127.0.0.1/x?nosuchoption=1"}, 1, "nosuchoption"},
             Case{{"--from", "postgresql://%zz@127.0.0.1/x"}, 1, "not a PostgreSQL address"},
             // Nothing listens on port 1 of this machine.
             Case{{"--from", "postgresql://gw:secret@127.0.0.1:1/x"}, 3, "cannot connect to the PostgreSQL store"},
             Case{{}, 1, "usage"},
             Case{{"--to", "postgresql://127.0.0.1/x", "--from", "postgresql://127.0.0.1/x"}, 1, "usage"},
         }) {
        std::vector<std::string> args{"db", "copy", "--folder", folder};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunProgram("gwtool", args);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gw.db"));
}

}  // namespace
