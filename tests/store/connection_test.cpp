#include "store/connection.h"
#include "store/row.h"
#include "store/schema.h"
#include "store/store_open.h"
#include "store/transaction.h"
#include "support/temp_folder.h"
#include "support/store_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <string_view>

namespace gw::store {
namespace {

// "yyyy-mm-dd hh:nn:ss": a digit wherever the shape has d, the separators as they stand.
bool LooksLikeDateTime(const std::string& text) {
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
    }
    return true;
}

TEST(OpenStore, MissingFileIsAnErrorAndNoFileAppears) {
    gwtest::TempFolder folder;
    std::string error;
    EXPECT_FALSE(OpenStore(folder.path(), "", error).has_value());
    EXPECT_EQ(error, kMissingDatabaseMessage);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "gw.db"));
}

TEST(OpenStore, FileThatIsNoDatabaseIsAnError) {
    gwtest::TempFolder folder;
    { std::ofstream(folder.path() / "gw.db") << "not a database, just some text that is long enough to matter"; }
    std::string error;
    EXPECT_FALSE(OpenStore(folder.path(), "", error).has_value());
    EXPECT_FALSE(error.empty());
}

// The INI's [store] url chooses the store, and the --database option speaks for itself whatever
// the INI says; a PostgreSQL store that cannot be reached is refused, never swapped for gw.db
// behind the user's back. Port 1 of this machine: nothing listens there.
TEST(OpenStore, TheOptionOrElseTheIniChoosesTheStore) {
    struct Case {
        const char* ini;
        const char* option;
        bool opens;
        const char* says;
    };
    const Case cases[] = {
        {"", "", true, ""},
        {"[store]\nlease_seconds=30\n", "", true, ""},
        {"[Store]\nURL =  \n", "", true, ""},
        {"[store]\nurl=postgresql://gw:secret@127.0.0.1:1/gw\n", "", false, "cannot connect to the PostgreSQL store"},
        {"[store]\nurl=mysql://db/gw\n", "", false, "[store] url in Gleanwright.ini: not a PostgreSQL"},
        {"", "postgresql://gw:secret@127.0.0.1:1/gw", false, "cannot connect to the PostgreSQL store"},
        {"[store]\nurl=postgresql://gw:secret@127.0.0.1:1/gw\n", "gw.db", false, "--database: not a PostgreSQL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + " / " + c.option);
        gwtest::TempFolder folder;
        std::string error;
        ASSERT_TRUE(CreateDatabase(folder.path(), error)) << error;
        folder.Write("Gleanwright.ini", c.ini);
        const auto store = OpenStore(folder.path(), c.option, error);
        EXPECT_EQ(store.has_value(), c.opens);
        EXPECT_EQ(error.find(c.says), 0u) << error;
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
        if (store) {
            EXPECT_EQ(store->Kind(), DatabaseKind::sqlite);
        }
    }
}

class OpenConnection : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CreateDatabase(folder.path(), error)) << error;
        db = OpenStore(folder.path(), "", error);
        ASSERT_TRUE(db.has_value()) << error;
    }
    gwtest::TempFolder folder;
    std::optional<Connection> db;
};

TEST_F(OpenConnection, NowIsLocalTimeInTheStoredForm) {
    EXPECT_TRUE(LooksLikeDateTime(Now())) << Now();
    const std::string before = Now();
    const std::string sql_now = gwtest::FirstText(*db, "select now()");
    EXPECT_TRUE(LooksLikeDateTime(sql_now)) << sql_now;
    EXPECT_LE(before, sql_now);
    EXPECT_LE(sql_now, Now());
}

TEST_F(OpenConnection, ValuesAreBoundNeverSpliced) {
    const std::string hostile = "x'); drop table list; --";
    db->Execute("insert into list (planid, link, title) values (?, ?, ?)", 7, hostile, std::string_view("O'Brien"));
    auto row = db->Query("select * from list where planid = ? and link = ?", 7, hostile);
    ASSERT_TRUE(row.Next());
    EXPECT_EQ(ReadText(row, "title"), "O'Brien");
    EXPECT_EQ(db->Execute("update list set posttime = now(), actionflag = ? where id = ?", true,
                          std::int64_t{db->LastInsertId()}),
              1);
}

// Statements run by Execute are kept prepared: each run takes its own values, a failed run
// leaves nothing behind, a change of the table is followed, and no lock outlives a run.
TEST_F(OpenConnection, KeptStatementsTakeFreshValuesAndHoldNoLock) {
    const std::string insert = "insert into list (id, planid, link) values (?, ?, ?)";
    EXPECT_EQ(db->Execute(insert, 1, 7, "a"), 1);
    EXPECT_EQ(db->Execute(insert, 2, 8, "b"), 1);
    EXPECT_THROW(db->Execute(insert, 1, 9, "c"), gw::store::StoreError);  // the id is taken
    EXPECT_EQ(db->Execute(insert, 3, 9, "c"), 1);
    EXPECT_EQ(gwtest::FirstText(*db, "select group_concat(planid || link) from list"), "7a,8b,9c");

    const std::string update = "update list set title = ? where id = ?";
    db->Execute("alter table list add column extra text");
    EXPECT_EQ(db->Execute(update, "t", 2), 1);
    EXPECT_EQ(db->Execute("update list set extra = ? where id = ?", "x", 3), 1);

    // Another connection can take the write lock at once after each run.
    Connection other(folder.path());
    other.Execute("update list set title = 'other' where id = 1");
    EXPECT_EQ(db->Execute(update, "again", 1), 1);
    other.Execute("delete from list where id = 3");
    EXPECT_EQ(gwtest::FirstInt(*db, "select count(*) from list"), 2);
}

// Queries are kept prepared too. A query run inside the loop of the same query gets a statement
// of its own; a cursor gives its statement back when it dies, read to the end or not.
TEST_F(OpenConnection, NestedQueriesOfOneTextReadTheirOwnRows) {
    for (int id = 1; id <= 3; ++id) {
        db->Execute("insert into list (id, planid, title) values (?, ?, ?)", id, 7, "t" + std::to_string(id));
    }
    const std::string sql = "select id, title from list where id >= ? order by id";
    std::string seen;
    auto outer = db->Query(sql, 1);
    while (outer.Next()) {
        auto inner = db->Query(sql, outer.Int64(0) + 1);
        seen += outer.Text(1) + ":";
        while (inner.Next()) seen += inner.Text(1);
        seen += ";";
    }
    EXPECT_EQ(seen, "t1:t2t3;t2:t3;t3:;");
    EXPECT_FALSE(outer.Next());  // a finished cursor does not start over

    {
        auto partly = db->Query(sql, 1);
        ASSERT_TRUE(partly.Next());
    }
    // Had the half-read statement kept its read open, this connection would not see the new row.
    Connection other(folder.path());
    other.Execute("insert into list (id, planid, title) values (4, 7, 't4')");
    auto again = db->Query(sql, 1);
    std::string titles;
    while (again.Next()) titles += again.Text(1);
    EXPECT_EQ(titles, "t1t2t3t4");
}

// A statement whose run failed (its values refused, its step failed) runs again afterwards.
TEST_F(OpenConnection, AStatementRunsAgainAfterItFailed) {
    const std::string overflow = "select abs(?)";  // abs of the smallest integer overflows
    EXPECT_THROW(db->Query(overflow, std::numeric_limits<std::int64_t>::min()).Next(), StoreError);
    auto fine = db->Query(overflow, -5);
    ASSERT_TRUE(fine.Next());
    EXPECT_EQ(fine.Int64(0), 5);

    const std::string one_value = "update base set recplansel = ?";
    EXPECT_THROW(db->Execute(one_value, "a", "one too many"), StoreError);
    EXPECT_EQ(db->Execute(one_value, ",1"), 1);
    EXPECT_EQ(gwtest::FirstText(*db, "select recplansel from base"), ",1");

    auto row = db->Query("select recplansel from base");
    EXPECT_THROW(row.Text(0), StoreError);  // no row read yet
    ASSERT_TRUE(row.Next());
    EXPECT_THROW(row.Text(1), StoreError);  // no such column
}

// The engine pauses and retries on a fault of the machine and marks the article otherwise, so the
// two must be told apart: a store busy past its time-out is one, a wrong statement is not.
TEST_F(OpenConnection, BusyStoreIsAMachineFaultAndAWrongStatementIsNot) {
    Connection other(folder.path());
    db->SetBusyTimeout(50);
    struct Case {
        const char* what;
        std::function<void()> run;
        bool machine_fault;
    };
    const std::vector<Case> cases = {
        {"write while another holds the lock", [&] { db->Execute("insert into list (planid) values (1)"); }, true},
        {"immediate transaction", [&] { Transaction t(*db, BeginMode::immediate); }, true},
        {"syntax error", [&] { db->Execute("updat list set planid = 1"); }, false},
        {"unknown table", [&] { db->Query("select * from no_such_table"); }, false},
    };
    other.Begin(BeginMode::immediate);
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.MachineFault(), c.machine_fault) << c.what << ": " << error.what();
        }
    }
    other.Rollback();
    EXPECT_EQ(db->Execute("insert into list (planid) values (1)"), 1);
}

TEST_F(OpenConnection, TransactionLeftWithoutCommitRollsBack) {
    const auto count = [&] { return gwtest::FirstInt(*db, "select count(*) from list"); };
    {
        Transaction transaction(*db);
        db->Execute("insert into list (planid) values (1)");
    }
    EXPECT_EQ(count(), 0);
    try {
        Transaction transaction(*db, BeginMode::immediate);
        db->Execute("insert into list (planid) values (2)");
        db->Execute("insert into no_such_table values (1)");
        transaction.Commit();
    } catch (const StoreError&) {
    }
    EXPECT_EQ(count(), 0);
    {
        Transaction transaction(*db);
        db->Execute("insert into list (planid) values (3)");
        transaction.Commit();
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(OpenConnection, NamedParametersBindInOrderOfAppearance) {
    db->Execute("update base set reccj=:reccj, recmg=:recmg, recplansel=:recplansel", 4, 5, ",3,12");
    auto row = db->Query("select * from base");
    ASSERT_TRUE(row.Next());
    EXPECT_EQ(ReadInt(row, "reccj"), 4);
    EXPECT_EQ(ReadInt(row, "recmg"), 5);
    EXPECT_EQ(ReadText(row, "recplansel"), ",3,12");
}

TEST_F(OpenConnection, RowsReadNullAsEmptyAndNamesWithoutCase) {
    db->Execute("update base set delaytime = ?, userAgent = ?, proxyget = ?, isauto = ?", std::optional<int>(), nullptr,
                -1LL, false);
    auto row = db->Query("select * from base");
    ASSERT_TRUE(row.Next());
    EXPECT_TRUE(IsNull(row, "DELAYTIME"));
    EXPECT_EQ(ReadInt(row, "delaytime"), 0);
    EXPECT_FALSE(ReadOptionalInt(row, "delaytime").has_value());
    EXPECT_EQ(ReadText(row, "useragent"), "");
    EXPECT_TRUE(ReadBool(row, "ProxyGet"));  // Jet's True is -1: any non-zero value is true
    EXPECT_FALSE(ReadBool(row, "isauto"));
    EXPECT_EQ(ReadText(row, "Acceptlan"), "zh-CN");
    EXPECT_FALSE(HasColumn(row, "autolist"));
    EXPECT_THROW(ReadInt(row, "autolist"), gw::store::StoreError);
}

TEST_F(OpenConnection, ClearedNumberFieldReadsAsEmpty) {
    db->Execute("update base set readtimeout = ?", "");
    auto row = db->Query("select * from base");
    ASSERT_TRUE(row.Next());
    EXPECT_FALSE(ReadOptionalInt(row, "readtimeout").has_value());
}

}  // namespace
}  // namespace gw::store
