// The store's schema on a real PostgreSQL server: the same columns, defaults and meanings as gw.db.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "store/postgres_connection.h"
#include "store/postgres_schema.h"
#include "store/schema.h"
#include "store/store_tables.h"
#include "support/postgres_server.h"

namespace {

using gw::store::PostgresConnection;
using gw::store::PostgresIdentifier;
using gw::store::StoreTables;

// Opens the lower-level connection and throws the filled-in error text when it fails; the
// connection is moved out of the returned optional.
PostgresConnection Connect(const std::string& url) {
    std::string error;
    auto connection = PostgresConnection::Open(url, error);
    if (!connection) throw std::runtime_error(error);
    return std::move(*connection);
}

// Reals compared as numbers: the two databases write 1 as "1.0" and "1".
std::string Shown(const gw::store::StoreColumn& column, bool null, const std::string& text) {
    if (null) return "<null>";
    // Both spellings pass through std::stod and std::to_string, so "1.0" and "1" both become
    // "1.000000".
    return column.type == gw::store::ColumnType::Real ? std::to_string(std::stod(text)) : text;
}

// A fresh row with every column at its default, as text (NULL as "<null>"), id and time left out.
std::vector<std::string> SqliteDefaults(SQLite::Database& db, const gw::store::StoreTable& table) {
    // Inserts a row of defaults and reads back the newest one by rowid; the same quoting function
    // names the table here as on PostgreSQL.
    db.exec("insert into " + PostgresIdentifier(table.name) + " default values");
    SQLite::Statement row(db, "select * from " + PostgresIdentifier(table.name) + " order by rowid desc limit 1");
    row.executeStep();
    std::vector<std::string> values;
    for (int i = 0; i < row.getColumnCount(); ++i) {
        // Columns are matched by position with table.columns, so both databases must list them in
        // that order; the key and posttime are left out because they differ from row to row.
        if (table.columns[i].primary_key || table.columns[i].name == "posttime") continue;
        values.push_back(Shown(table.columns[i], row.getColumn(i).isNull(), row.getColumn(i).getString()));
    }
    return values;
}

std::vector<std::string> PostgresDefaults(PostgresConnection& pg, const gw::store::StoreTable& table) {
    // returning * gives back the inserted row in the same round trip.
    const auto rows = pg.Run("insert into " + PostgresIdentifier(table.name) + " default values returning *");
    std::vector<std::string> values;
    for (int i = 0; i < rows.Columns(); ++i) {
        if (table.columns[i].primary_key || table.columns[i].name == "posttime") continue;
        values.push_back(Shown(table.columns[i], rows.IsNull(0, i), rows.Text(0, i)));
    }
    return values;
}

TEST(PostgresSchema, EveryTableGetsTheSameColumnsAndDefaultsAsGwDb) {
    GW_SHARED_POSTGRES(server);
    auto pg = Connect(server.NewDatabase("schema_defaults"));
    pg.Execute(gw::store::PostgresSchemaSql());
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    db.exec(gw::store::SchemaSql());

    // At least seven tables, so an empty table list cannot pass the loop trivially.
    ASSERT_GE(StoreTables().size(), 7u);
    for (const auto& table : StoreTables()) {
        if (table.name == "plan_lease") continue;  // no default for its key
        SCOPED_TRACE(table.name);
        // The column count from information_schema must equal the store's own list, so a missing
        // or extra column fails; PostgresName gives the name as PostgreSQL stores it.
        const auto columns = pg.Run("select count(*) from information_schema.columns where table_name = $1",
                                    {gw::store::PostgresName(table.name)});
        EXPECT_EQ(columns.Text(0, 0), std::to_string(table.columns.size()));
        EXPECT_EQ(PostgresDefaults(pg, table), SqliteDefaults(db, table));
    }
    // The insert time is the local time as text.
    const auto time = pg.Run("insert into list default values returning posttime");
    // The pattern demands the "YYYY-MM-DD HH:MM:SS" shape; PostgreSQL's boolean comes back as the
    // text "t".
    EXPECT_TRUE(pg.Run("select $1 ~ '^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$'", {time.Text(0, 0)}).Text(0, 0) ==
                "t")
        << time.Text(0, 0);
}

TEST(PostgresSchema, NamesCompareWithoutCaseAndIdsCountOn) {
    GW_SHARED_POSTGRES(server);
    auto pg = Connect(server.NewDatabase("schema_meanings"));
    pg.Execute(gw::store::PostgresSchemaSql());
    // One plan and one list row, each later looked up by a value in another case, expecting
    // exactly 1 match.
    pg.Run("insert into plan (name, g_id) values ($1, 1)", {"Demo Plan"});
    pg.Run("insert into list (planid, title, link) values (1, $1, $2)", {"Title ABC", "HTTP://Example.test/A"});
    struct Case {
        const char* sql;
        const char* value;
    };
    for (const Case& c : {Case{"select count(*) from plan where name = $1", "demo plan"},
                          Case{"select count(*) from list where title = $1", "title abc"},
                          Case{"select count(*) from list where link = $1", "http://example.test/a"},
                          Case{"select count(*) from plan where name in ($1)", "DEMO PLAN"}}) {
        EXPECT_EQ(pg.Run(c.sql, {c.value}).Text(0, 0), "1") << c.sql;
    }
    // Mixed-case column names are found whichever way a statement writes them.
    EXPECT_EQ(pg.Run("select count(*) from rule_c where Compresspage = 0 and COMPRESSPAGE = 0").Text(0, 0), "0");
    // The second plan gets id 2, so ids continue from the first insert.
    const auto second = pg.Run("insert into plan (name) values ('b') returning id");
    EXPECT_EQ(second.Text(0, 0), "2");
}

// A server named by a host that is not this machine must show a verified certificate; the test's
// server has no TLS at all. hostaddr keeps every attempt on 127.0.0.1.
TEST(PostgresConnection, AServerElsewhereIsOnlyReachedOverVerifiedTls) {
    GW_SHARED_POSTGRES(server);
    const std::string url = server.NewDatabase("tls_default");
    const std::string elsewhere = "postgresql://postgres@db.example.test:" + std::to_string(server.port()) +
                                  "/tls_default?hostaddr=127.0.0.1";
    struct Case {
        std::string url;
        bool connects;
    };
    // Three cases: the server's own URL connects; the same port under another host name is refused
    // for lack of verified TLS; adding sslmode=disable connects again.
    for (const Case& c : {Case{url, true}, Case{elsewhere, false}, Case{elsewhere + "&sslmode=disable", true}}) {
        std::string error;
        EXPECT_EQ(PostgresConnection::Open(c.url, error).has_value(), c.connects) << c.url << ": " << error;
        if (!c.connects) {
            EXPECT_TRUE(error.find("SSL") != std::string::npos || error.find("certificate") != std::string::npos)
                << error;
        }
    }
}

TEST(PostgresConnection, RefusesAddressesThatAreNotPostgresUrls) {
    // Each of these is refused with an error that names PostgreSQL: an empty text, the key=value
    // form, another scheme, a port out of range and an unknown option.
    for (const char* url : {"", "host=127.0.0.1 dbname=x", "mysql://127.0.0.1/x", "postgresql://127.0.0.1:99999999999/x",
                            "postgresql://127.0.0.1/x?nosuchoption=1"}) {
        std::string error;
        EXPECT_FALSE(gw::store::PostgresConnection::Open(url, error)) << url;
        EXPECT_NE(error.find("PostgreSQL"), std::string::npos) << url << ": " << error;
    }
}

}  // namespace
