// The store's backend on a real PostgreSQL server: values of every kind, nested cursors, ids,
// transactions that behave as on SQLite, and which failures are the machine's.
#include "store/postgres_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

#include "store/connection.h"
#include "store/postgres_schema.h"
#include "support/postgres_server.h"

namespace gw::store {
namespace {

// Opens a backend from a URL and turns the error text that PostgresBackend::Open fills in into an
// exception, so a test stops at the first connection it cannot make instead of using a null
// pointer.
std::unique_ptr<PostgresBackend> Open(const std::string& url) {
    std::string error;
    auto backend = PostgresBackend::Open(url, error);
    if (!backend) throw std::runtime_error(error);
    return backend;
}

// Each test gets a database of its own from the shared server and runs the store's PostgreSQL
// schema on it, so tables such as list, rule_key and plan_lease exist before the first statement.
std::unique_ptr<PostgresBackend> NewStore(gwtest::PostgresServer& server, const std::string& name) {
    auto backend = Open(server.NewDatabase(name));
    backend->Execute(PostgresSchemaSql(), {});
    return backend;
}

// Returns what the backend's Execute returns; the tests compare it with the number of rows a
// statement changed.
int Execute(StoreBackend& db, const std::string& sql, std::vector<SqlValue> values = {}) {
    return db.Execute(sql, values);
}

// The rows come back already stepped onto their first row, so callers read columns at once; an
// empty result throws with the statement in its message rather than letting a read run past the
// end.
std::unique_ptr<RowsSource> QueryOne(StoreBackend& db, const std::string& sql, std::vector<SqlValue> values = {}) {
    auto rows = db.Query(sql, values);
    if (!rows->Next()) throw std::runtime_error("no row: " + sql);
    return rows;
}

// Reads the first column of the first row as an integer, which serves count(*), sum, max and
// single ids alike.
std::int64_t Count(StoreBackend& db, const std::string& sql, std::vector<SqlValue> values = {}) {
    return QueryOne(db, sql, std::move(values))->Int64(0);
}

// The failure a call throws, or nothing.
template <typename Call>
std::optional<StoreError> Failure(Call&& call) {
    // Only StoreError is caught, so any other exception still reaches the test framework and fails
    // the test as an error.
    try {
        call();
    } catch (const StoreError& e) {
        return e;
    }
    return std::nullopt;
}

TEST(PostgresBackend, ValuesOfEveryKindComeBackAsStored) {
    GW_SHARED_POSTGRES(server);
    auto db = NewStore(server, "backend_values");
    // The text mixes non-ASCII characters, both quote kinds, a backslash, CR LF and the marks ?
    // and :name, so it comes back equal only if it travels as a bound value and is never read as
    // part of the statement.
    const std::string awkward = "标题 'quoted' \"double\" back\\slash\r\nnext ? :name";
    // The largest 64-bit value shows that planid is kept without narrowing.
    constexpr std::int64_t kBig = std::numeric_limits<std::int64_t>::max();
    // before and after bracket the insert, so the posttime written by now() must fall between two
    // readings of this machine's clock, compared as strings.
    const std::string before = Now();
    EXPECT_EQ(Execute(*db,
                      "insert into list (planid, title, link, tries, retrytime, posttime) values (?, ?, ?, ?, ?, now())",
                      {kBig, std::string_view(awkward), nullptr, std::int64_t{-3}, std::string_view("")}),
              1);
    const std::string after = Now();
    // The list table is empty before this insert, so its one row's max(id) must equal the id the
    // backend reports.
    const std::int64_t id = db->LastInsertId();
    EXPECT_EQ(Count(*db, "select max(id) from list"), id);
    // 0.1 + 0.2 is not exactly 0.3, so reading the same sum back checks that the double keeps
    // every bit.
    EXPECT_EQ(Execute(*db, "insert into rule_key (name, logow) values (?, ?)", {std::string_view("k"), 0.1 + 0.2}), 1);
    EXPECT_EQ(db->LastInsertId(), Count(*db, "select id from rule_key"));

    // PlanId and Shown are written in mixed case to check that result column names come back in
    // lower case.
    auto row = QueryOne(*db,
                        "select PlanId, title, link, tries, retrytime, posttime, tries < 0, 'x' as Shown from list "
                        "where id=?",
                        {id});
    ASSERT_EQ(row->ColumnCount(), 8);
    EXPECT_EQ(row->ColumnName(0), "planid");
    EXPECT_EQ(row->ColumnName(7), "shown");
    EXPECT_EQ(row->Int64(0), kBig);
    // An integer column must not report itself as text.
    EXPECT_FALSE(row->IsText(0));
    EXPECT_EQ(row->Text(1), awkward);
    EXPECT_TRUE(row->IsText(1));
    // A bound nullptr is stored as NULL, which is neither text nor anything but an empty string
    // when read as text.
    EXPECT_TRUE(row->IsNull(2));
    EXPECT_FALSE(row->IsText(2));
    EXPECT_EQ(row->Text(2), "");
    EXPECT_EQ(row->Int64(3), -3);
    // retrytime was bound as an empty string and stays an empty text rather than turning into
    // NULL.
    EXPECT_TRUE(row->IsText(4));
    EXPECT_FALSE(row->IsNull(4));
    // now() is this machine's local time, written as the store writes every time.
    EXPECT_GE(row->Text(5), before);
    EXPECT_LE(row->Text(5), after);
    // A condition reads as SQLite's 1 or 0.
    EXPECT_EQ(row->Int64(6), 1);
    EXPECT_EQ(row->Text(6), "1");
    EXPECT_FALSE(row->Next());

    auto real = QueryOne(*db, "select logow, logoh from rule_key");
    EXPECT_EQ(real->Double(0), 0.1 + 0.2);
    // The insert never set logoh, so this 1.0 comes from the table's default.
    EXPECT_EQ(real->Double(1), 1.0);
    EXPECT_FALSE(real->IsText(0));

    // Text in a number's place reads as SQLite reads it: its leading number, else 0.
    auto texts = QueryOne(*db, "select '12abc', ' 7.9', 'abc', '-2e3'");
    // Worked through: '12abc' gives 12, ' 7.9' gives 7 as an integer and 7.9 as a double after its
    // leading blank, 'abc' gives 0, and '-2e3' gives -2000 because the exponent is part of the
    // leading number.
    EXPECT_EQ(texts->Int64(0), 12);
    EXPECT_EQ(texts->Int64(1), 7);
    EXPECT_EQ(texts->Double(1), 7.9);
    EXPECT_EQ(texts->Int64(2), 0);
    EXPECT_EQ(texts->Int64(3), -2000);
}

// The server keeps its own time zone; the insert-time default writes this machine's local time.
TEST(PostgresBackend, TheInsertTimeDefaultIsThisMachinesLocalTime) {
    GW_SHARED_POSTGRES(server);
    // TZ is saved before the loop and put back after it, so later tests in the same process see
    // the zone they started with.
    const char* old_zone = std::getenv("TZ");
    const std::string kept = old_zone ? old_zone : "";
    // Each zone gets its own database and its own bracket of readings, so the written time has to
    // follow TZ in both of them.
    for (const char* zone : {"Asia/Shanghai", "America/St_Johns"}) {
        SCOPED_TRACE(zone);
        // setenv alone does not change what the C library's local-time functions use; tzset makes
        // them read TZ again before Now() runs and before the store connects.
        setenv("TZ", zone, 1);
        tzset();
        // The two zone names share their first letter, so the second letter is checked as well;
        // Asia/Shanghai gets database "a" and America/St_Johns gets "b".
        auto db = NewStore(server, std::string("backend_zone_") + (zone[0] == 'A' && zone[1] == 's' ? "a" : "b"));
        const std::string before = Now();
        Execute(*db, "insert into list (title) values ('t')");
        const std::string after = Now();
        const std::string written = QueryOne(*db, "select posttime from list")->Text(0);
        EXPECT_GE(written, before);
        EXPECT_LE(written, after);
    }
    // With no TZ set before the test, the variable is removed again rather than left as an empty
    // string.
    if (old_zone) {
        setenv("TZ", kept.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(PostgresBackend, ChangedRowsNamesWithoutCaseAndNamedValues) {
    GW_SHARED_POSTGRES(server);
    auto db = NewStore(server, "backend_changes");
    // Three rows of plan 1 whose titles differ in case, so the comparisons below show whether case
    // is ignored.
    for (const char* title : {"Alpha", "beta", "GAMMA"}) {
        Execute(*db, "insert into list (planid, title, postflag) values (?, ?, 0)",
                {std::int64_t{1}, std::string_view(title)});
    }
    // "ALPHA" and "Beta" match "Alpha" and "beta", so two rows change.
    EXPECT_EQ(Execute(*db, "update list set postflag=1 where title in (?, ?)",
                      {std::string_view("ALPHA"), std::string_view("Beta")}),
              2);
    // Of the two flagged rows, only "Alpha" contains "ph" once lowered, which gives 1.
    EXPECT_EQ(Count(*db, "select count(*) from list where postflag<>0 and instr(lower(title), lower(?))>0",
                    {std::string_view("ph")}),
              1);
    // The two values fill three marks because each name takes one value however often it appears:
    // :n gets 4 and :plan gets 1, so all three rows of plan 1 change.
    EXPECT_EQ(Execute(*db, "update list set tries=:n, errflag=:n where planid=:plan", {std::int64_t{4}, std::int64_t{1}}),
              3);
    // Each row now holds tries 4 and errflag 4, so three rows give 3 × 8 = 24.
    EXPECT_EQ(Count(*db, "select sum(tries + errflag) from list"), 24);
    EXPECT_EQ(Execute(*db, "delete from list where title=?", {std::string_view("gamma")}), 1);
    // A delete that finds nothing returns 0 rather than failing.
    EXPECT_EQ(Execute(*db, "delete from list where title=?", {std::string_view("gamma")}), 0);
    // Blank text in a number's place is NULL there; names are found quoted in any case.
    EXPECT_EQ(Execute(*db, "update \"LIST\" set \"Tries\"=? where title=?", {std::string_view(" "), std::string_view("alpha")}),
              1);
    // After "gamma" was deleted two rows remain, and only "alpha" now has a NULL tries.
    EXPECT_EQ(Count(*db, "select count(*) from list where tries is null"), 1);
    // A value the caller leaves out is NULL; one too many is refused.
    EXPECT_EQ(Count(*db, "select count(*) from list where ? is null"), 2);
    EXPECT_TRUE(Failure([&] { Execute(*db, "select ?", {std::int64_t{1}, std::int64_t{2}}); }));
}

TEST(PostgresBackend, CursorsNestWithOtherStatementsOnTheSameConnection) {
    GW_SHARED_POSTGRES(server);
    auto db = NewStore(server, "backend_nested");
    // Two rows for each of plans 1 to 3, six rows in all.
    for (std::int64_t plan = 1; plan <= 3; ++plan) {
        Execute(*db, "insert into list (planid, title) values (?, 'a'), (?, 'b')", {plan, plan});
    }
    // The outer cursor stays open while inner queries, updates and inserts run on the same
    // backend; a statement that disturbed an open cursor would cut the loop short or repeat plans.
    auto plans = db->Query("select distinct planid from list order by planid", {});
    std::vector<std::int64_t> seen;
    while (plans->Next()) {
        const std::int64_t plan = plans->Int64(0);
        seen.push_back(plan);
        std::vector<SqlValue> values{plan};
        auto articles = db->Query("select id from list where planid=? order by id", values);
        while (articles->Next()) {
            Execute(*db, "update list set tries=tries+1 where id=?", {articles->Int64(0)});
            // The added rows carry plans 11 to 13; the outer cursor must not see them, so seen
            // stays exactly 1, 2, 3.
            Execute(*db, "insert into list (planid, title) values (?, 'added')", {plan + 10});
        }
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
    // Each of the six original rows was visited once, giving a tries sum of 6, and each visit
    // added one row, giving 6 + 6 = 12.
    EXPECT_EQ(Count(*db, "select sum(tries) from list"), 6);
    EXPECT_EQ(Count(*db, "select count(*) from list"), 12);
}

TEST(PostgresBackend, TransactionsCommitRollBackAndSurviveAFailedStatement) {
    GW_SHARED_POSTGRES(server);
    auto db = NewStore(server, "backend_transactions");
    // A second connection to the same database, used to see only what has been committed.
    auto other = Open(server.Url("backend_transactions"));

    db->Begin(BeginMode::immediate);
    Execute(*db, "insert into plan_lease (planid, holder) values (1, 'a')");
    // The row inserted inside the open transaction must stay invisible to the other connection.
    EXPECT_EQ(Count(*other, "select count(*) from plan_lease"), 0);
    // A second Begin while a transaction is open must fail.
    EXPECT_TRUE(Failure([&] { db->Begin(BeginMode::deferred); }));
    db->Rollback();
    EXPECT_EQ(Count(*db, "select count(*) from plan_lease"), 0);

    // As on SQLite, a failing statement is undone alone and the rest of the transaction stands.
    db->Begin(BeginMode::deferred);
    Execute(*db, "insert into plan_lease (planid, holder) values (1, 'a')");
    // The same planid again conflicts with the first row, and that failure belongs to the
    // statement, not to the machine.
    const auto duplicate = Failure([&] { Execute(*db, "insert into plan_lease (planid, holder) values (1, 'b')"); });
    ASSERT_TRUE(duplicate);
    EXPECT_FALSE(duplicate->MachineFault());
    // A query naming a missing table fails inside the transaction as well, yet the statements
    // after it still run.
    EXPECT_TRUE(Failure([&] { Execute(*db, "select nonsense from nowhere"); }));
    // The unbound mark reads as NULL, so this counts every row: only the first insert of this
    // transaction is there.
    EXPECT_EQ(Count(*db, "select count(*) from plan_lease where ? is null"), 1);
    Execute(*db, "insert into plan_lease (planid, holder) values (2, 'a')");
    EXPECT_EQ(Count(*db, "select count(*) from plan_lease"), 2);
    db->Commit();
    // After the commit both rows of holder 'a' are visible to the other connection.
    EXPECT_EQ(Count(*other, "select count(*) from plan_lease where holder='a'"), 2);
    // A Commit with no transaction open fails.
    EXPECT_TRUE(Failure([&] { db->Commit(); }));
}

TEST(PostgresBackend, StatementFaultsAreNotTheMachines) {
    GW_SHARED_POSTGRES(server);
    auto db = NewStore(server, "backend_faults");
    // The cases are a misspelled keyword, an unknown column, text where a number belongs, and a
    // value holding a NUL byte; the explicit length 12 keeps the NUL and the text after it.
    const std::vector<std::pair<std::string, std::vector<SqlValue>>> faults = {
        {"selec 1", {}},
        {"select missing from list", {}},
        {"insert into list (planid) values (?)", {std::string_view("not a number")}},
        {"insert into list (title) values (?)", {std::string_view("nul \0 inside", 12)}},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.first);
        const auto failure = Failure([&] { db->Execute(fault.first, fault.second); });
        ASSERT_TRUE(failure);
        EXPECT_FALSE(failure->MachineFault()) << failure->what();
    }
    // The connection still answers after all four failures.
    EXPECT_EQ(Count(*db, "select 1"), 1);
}

TEST(PostgresBackend, ALostConnectionIsAMachineFaultAndTheNextStatementConnectsAgain) {
    GW_SHARED_POSTGRES(server);
    auto db = NewStore(server, "backend_lost");
    auto admin = Open(server.Url("backend_lost"));
    // Finds the server process serving db with pg_backend_pid and has the second connection end
    // it; pg_terminate_backend's true reads as 1.
    const auto terminate = [&] {
        const std::int64_t pid = Count(*db, "select pg_backend_pid()");
        EXPECT_EQ(Count(*admin, "select pg_terminate_backend(?)", {pid}), 1);
    };

    terminate();
    auto lost = Failure([&] { Count(*db, "select count(*) from list"); });
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->MachineFault()) << lost->what();
    // The statement right after the lost one succeeds, so the backend connects again by itself.
    EXPECT_EQ(Count(*db, "select count(*) from list"), 0);

    // Inside a transaction the work is gone: the statement and the commit fail, the rollback does not.
    db->Begin(BeginMode::deferred);
    Execute(*db, "insert into list (title) values ('lost')");
    terminate();
    lost = Failure([&] { Execute(*db, "insert into list (title) values ('lost too')"); });
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->MachineFault()) << lost->what();
    lost = Failure([&] { db->Commit(); });
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->MachineFault()) << lost->what();
    // The rollback succeeds even though the transaction died with its connection.
    db->Rollback();
    // A count of 0 shows that the first 'lost' insert was never kept.
    EXPECT_EQ(Count(*db, "select count(*) from list"), 0);
}

TEST(PostgresBackend, AStoppedServerIsAMachineFault) {
    // Without server binaries this test cannot start a server of its own, so it is skipped.
    if (gwtest::PostgresServer::BinFolder().empty()) GTEST_SKIP() << "PostgreSQL server binaries are not installed";
    // The server lives in an optional, so reset stops it while db still holds a connection to it.
    std::optional<gwtest::PostgresServer> server;
    server.emplace();
    ASSERT_TRUE(server->ok()) << server->error();
    auto db = NewStore(*server, "backend_stopped");
    server.reset();
    // Two attempts: the first finds its connection gone, and the second, trying to connect again,
    // finds no server; both must count as machine faults.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto failure = Failure([&] { Count(*db, "select count(*) from list"); });
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->MachineFault()) << failure->what();
    }
}

TEST(PostgresBackend, MachineFaultStates) {
    // Each pair holds a SQLSTATE code and whether IsMachineFaultState must report it as the
    // machine's fault.
    const std::pair<const char*, bool> states[] = {
        {"08006", true}, {"53100", true}, {"57P01", true}, {"58030", true}, {"40001", true},  {"40P01", true},
        {"55P03", true}, {"42601", false}, {"23505", false}, {"22P02", false}, {"25P02", false}, {"57014", false},
    };
    for (const auto& [state, machine] : states) EXPECT_EQ(IsMachineFaultState(state), machine) << state;
}

}  // namespace
}  // namespace gw::store
