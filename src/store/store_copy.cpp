/*
 * Copies the whole store between gw.db and a PostgreSQL database in either direction, table by
 * table in StoreTables order, and carries each autoincrement column's highest id so neither side
 * hands out an old id again. CopyToPostgres checks gw.db's schema version and tables, reads it
 * inside one SQLite transaction, and writes into an empty PostgreSQL database inside one
 * PostgreSQL transaction, sending each row's values as text to a prepared insert. CopyFromPostgres
 * reads a repeatable-read snapshot of a store of the current schema through a cursor in batches
 * and builds a new gw.db through CreateDatabaseWith, parsing each text back by the column's type.
 * On failure both leave copied empty and a reason in error.
 */
#include "store/store_copy.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <charconv>
#include <optional>
#include <stdexcept>

#include "store/connection.h"
#include "store/sqlite_backend.h"
#include "store/postgres_connection.h"
#include "store/postgres_schema.h"
#include "store/schema.h"
#include "store/sql_identifier.h"
#include "store/store_tables.h"

namespace gw::store {
namespace {

// Rows per fetch from the PostgreSQL cursor, so a table is never read into memory whole.
constexpr int kFetchRows = 1000;

// Three columns give "$1, $2, $3" for PostgreSQL or "?, ?, ?" for SQLite.
std::string Placeholders(std::size_t count, bool numbered) {
    std::string text;
    for (std::size_t i = 1; i <= count; ++i) {
        if (i > 1) text += ", ";
        text += numbered ? "$" + std::to_string(i) : "?";
    }
    return text;
}

// The same column order serves the select on one side and the insert on the other, so values line
// up by position.
std::string ColumnList(const StoreTable& table, bool postgres) {
    std::string text;
    for (const auto& column : table.columns) {
        if (!text.empty()) text += ", ";
        text += postgres ? PostgresIdentifier(column.name) : QuoteIdentifier(column.name);
    }
    return text;
}

// One SQLite value as the text PostgreSQL reads back to the same value; reals in their shortest
// exact form.
SqlText ValueText(const Rows& rows, int column) {
    // NULL stays NULL; anything IsText accepts keeps its bytes.
    if (rows.IsNull(column)) return std::nullopt;
    if (rows.IsText(column)) return rows.Text(column);
    if (rows.IsReal(column)) {
        char text[32];
        // to_chars without a precision writes the shortest text that reads back to the same
        // double, e.g. 0.1 as "0.1"; 32 characters hold any such form.
        const auto end = std::to_chars(text, text + sizeof text, rows.Double(column)).ptr;
        return std::string(text, end);
    }
    return std::to_string(rows.Int64(column));
}

void CheckSource(Connection& sqlite) {
    std::string version;
    auto base = sqlite.Query("select softver from base limit 1");
    if (base.Next()) version = base.Text(0);
    // No base row leaves the version empty, which never matches.
    if (version != kSchemaVersion) {
        throw std::runtime_error("gw.db has schema " + version + ", not " + kSchemaVersion +
                                 "; bring it up to date with gwtool db upgrade first");
    }
    for (const auto& table : StoreTables()) {
        // Every table the copy reads must exist before anything is written to PostgreSQL.
        auto found = sqlite.Query("select count(*) from sqlite_master where type = 'table' and name = ?", table.name);
        found.Next();
        if (found.Int(0) == 0) {
            throw std::runtime_error("gw.db has no table " + table.name + "; bring it up to date with gwtool db upgrade first");
        }
    }
}

std::int64_t CopyTableTo(Connection& sqlite, PostgresConnection& pg, const StoreTable& table) {
    // The prepared statement is named per table, so each table has its own.
    const std::string statement = "copy_" + table.name;
    pg.Prepare(statement,
               "insert into " + PostgresIdentifier(table.name) + " (" + ColumnList(table, true) + ") values (" +
                   Placeholders(table.columns.size(), true) + ")",
               static_cast<int>(table.columns.size()));
    auto rows = sqlite.Query("select " + ColumnList(table, false) + " from " + QuoteIdentifier(table.name));
    std::int64_t count = 0;
    std::vector<SqlText> values(table.columns.size());
    while (rows.Next()) {
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = ValueText(rows, static_cast<int>(i));
        try {
            // On failure the message names the table and the row, counted from 1 in the order
            // SQLite returned them.
            pg.RunPrepared(statement, values);
        } catch (const PostgresError& e) {
            // A value SQLite's loose typing let in (text in a number column, bytes that are not UTF-8).
            throw PostgresError("table " + table.name + ", row " + std::to_string(count + 1) + ": " + e.what());
        }
        ++count;
    }
    return count;
}

// The next id on PostgreSQL follows the highest id gw.db ever handed out, deleted rows included.
void CarryIdsTo(Connection& sqlite, PostgresConnection& pg, const StoreTable& table) {
    for (const auto& column : table.columns) {
        if (!column.autoincrement) continue;
        // Highest of the id sqlite_sequence last handed out and the largest id still stored:
        // sequence 40 with rows up to 35 gives 40, so PostgreSQL's next id is 41.
        auto highest = sqlite.Query("select max(coalesce((select max(seq) from sqlite_sequence where name = ?), 0), "
                                    "coalesce((select max(" + QuoteIdentifier(column.name) + ") from " +
                                        QuoteIdentifier(table.name) + "), 0))",
                                    table.name);
        highest.Next();
        const std::int64_t id = highest.Int64(0);
        // A table that never gave an id leaves its sequence as the schema created it.
        if (id <= 0) continue;
        pg.Run("select setval(pg_get_serial_sequence($1, $2), $3)",
               {PostgresIdentifier(table.name), PostgresName(column.name), std::to_string(id)});
    }
}

template <typename Number>
Number ParseNumber(const std::string& text, const StoreTable& table, const StoreColumn& column) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12abc" or an empty text fails.
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error("table " + table.name + ", column " + column.name + ": not a number: " + text);
    }
    return value;
}

void BindText(SQLite::Statement& insert, int index, const StoreTable& table, const StoreColumn& column,
              const PostgresRows& rows, int row, int field) {
    if (rows.IsNull(row, field)) {
        // Binding no value binds NULL.
        insert.bind(index);
        return;
    }
    const std::string text = rows.Text(row, field);
    switch (column.type) {
        case ColumnType::Integer: insert.bind(index, ParseNumber<std::int64_t>(text, table, column)); break;
        case ColumnType::Real: insert.bind(index, ParseNumber<double>(text, table, column)); break;
        case ColumnType::Text: insert.bind(index, text); break;
    }
}

std::int64_t CopyTableFrom(PostgresConnection& pg, SQLite::Database& db, const StoreTable& table) {
    SQLite::Statement insert(db, "insert into " + QuoteIdentifier(table.name) + " (" + ColumnList(table, false) +
                                     ") values (" + Placeholders(table.columns.size(), false) + ")");
    // A cursor lives only inside a transaction, here the one CopyFromPostgres opened; each table
    // reuses the name, so it is closed below before the next declares it.
    pg.Execute("declare gw_copy no scroll cursor for select " + ColumnList(table, true) + " from " +
               PostgresIdentifier(table.name));
    std::int64_t count = 0;
    for (;;) {
        const PostgresRows rows = pg.Run("fetch " + std::to_string(kFetchRows) + " from gw_copy");
        if (rows.Count() == 0) break;
        for (int row = 0; row < rows.Count(); ++row) {
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                BindText(insert, static_cast<int>(i) + 1, table, table.columns[i], rows, row, static_cast<int>(i));
            }
            // reset lets the statement run again; every column is bound anew for the next row, so
            // no value carries over.
            insert.exec();
            insert.reset();
            ++count;
        }
    }
    pg.Execute("close gw_copy");
    return count;
}

// gw.db hands out ids after the highest one the PostgreSQL sequence ever gave.
void CarryIdsFrom(PostgresConnection& pg, SQLite::Database& db, const StoreTable& table) {
    for (const auto& column : table.columns) {
        if (!column.autoincrement) continue;
        // pg_sequence_last_value is NULL for a sequence never used, hence the coalesce; the
        // greater of it and the largest stored id wins.
        const PostgresRows last = pg.Run(
            "select greatest(coalesce(pg_sequence_last_value(pg_get_serial_sequence($1, $2)::regclass), 0), "
            "coalesce((select max(" + PostgresIdentifier(column.name) + ") from " + PostgresIdentifier(table.name) +
                "), 0))",
            {PostgresIdentifier(table.name), PostgresName(column.name)});
        const auto id = ParseNumber<std::int64_t>(last.Text(0, 0), table, column);
        // Any row gw.db already holds for the table goes first, so one row per name remains.
        SQLite::Statement forget(db, "delete from sqlite_sequence where name = ?");
        forget.bind(1, table.name);
        forget.exec();
        // With 0, gw.db starts the table's ids afresh.
        if (id <= 0) continue;
        SQLite::Statement keep(db, "insert into sqlite_sequence (name, seq) values (?, ?)");
        keep.bind(1, table.name);
        keep.bind(2, id);
        keep.exec();
    }
}

bool HoldsStore(PostgresConnection& pg) {
    // to_regclass gives NULL when no table base exists; "t" is PostgreSQL's text for true.
    return pg.Run("select to_regclass($1) is not null", {PostgresIdentifier("base")}).Text(0, 0) == "t";
}

}  // namespace

bool CopyToPostgres(const std::filesystem::path& folder, const std::string& url, std::vector<CopiedTable>& copied,
                    std::string& error) {
    copied.clear();
    // gw.db itself, even when the INI already names the PostgreSQL store it is being moved to.
    std::optional<Connection> sqlite;
    try {
        sqlite.emplace(folder);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    auto pg = PostgresConnection::Open(url, error);
    if (!pg) return false;
    try {
        CheckSource(*sqlite);
        // One read transaction: a program working the folder meanwhile does not tear the copy.
        SQLite::Transaction snapshot(SqliteDatabase(*sqlite));
        // Everything on PostgreSQL, schema included, lands in one transaction, so a failure leaves
        // the target as it was.
        pg->Execute("begin");
        // Refuses a target that already has a base table.
        if (HoldsStore(*pg)) throw std::runtime_error("the PostgreSQL database already holds a store; it is left as it is");
        pg->Execute(PostgresSchemaSql());
        for (const auto& table : StoreTables()) {
            copied.push_back({table.name, CopyTableTo(*sqlite, *pg, table)});
            CarryIdsTo(*sqlite, *pg, table);
        }
        // The SQLite snapshot is never committed: leaving scope rolls it back, which undoes
        // nothing since it only read.
        pg->Execute("commit");
    } catch (const std::exception& e) {
        // Closing the connection rolls the open transaction back on the server.
        error = std::string("copy to PostgreSQL failed: ") + e.what();
        // Counts of tables copied before the failure are dropped with the rolled-back work.
        copied.clear();
        return false;
    }
    return true;
}

bool CopyFromPostgres(const std::string& url, const std::filesystem::path& folder, std::vector<CopiedTable>& copied,
                      std::string& error) {
    copied.clear();
    auto pg = PostgresConnection::Open(url, error);
    if (!pg) return false;
    try {
        // One snapshot of the whole store, however long the copy takes.
        pg->Execute("begin isolation level repeatable read read only");
        if (!HoldsStore(*pg)) throw std::runtime_error("the PostgreSQL database holds no store");
        const PostgresRows version = pg->Run("select softver from base limit 1");
        // Exactly one base row, of this schema version, is required.
        if (version.Count() != 1 || version.Text(0, 0) != kSchemaVersion) {
            throw std::runtime_error("the PostgreSQL store is not of schema " + std::string(kSchemaVersion));
        }
    } catch (const std::exception& e) {
        error = std::string("copy from PostgreSQL failed: ") + e.what();
        return false;
    }
    // Counts gather apart, so copied stays empty unless the whole creation succeeds.
    std::vector<CopiedTable> counts;
    const bool created = CreateDatabaseWith(
        folder,
        [&](SQLite::Database& db) {
            SQLite::Transaction transaction(db);
            // CreateSchema's own base row goes, so the copied base row is the only one.
            db.exec("delete from base");
            for (const auto& table : StoreTables()) {
                counts.push_back({table.name, CopyTableFrom(*pg, db, table)});
                CarryIdsFrom(*pg, db, table);
            }
            transaction.commit();
        },
        error);
    if (!created) {
        // error already holds CreateDatabaseWith's reason; it gains the prefix here.
        error = "copy from PostgreSQL failed: " + error;
        return false;
    }
    // The read-only transaction ends with the connection.
    copied = std::move(counts);
    return true;
}

}  // namespace gw::store
