/*
 * Checks the helpers that edit a table's stored create statement and rebuild the table from it.
 * WithColumnDefault and WithLeadingColumn work on SQL text alone and return nothing when they
 * cannot find what to edit. Their result, built from TableSql on a live database, goes to
 * RebuildTable. RebuildTable must keep rows, ids, the AUTOINCREMENT counter, indexes and triggers,
 * and must leave the table unchanged when it throws.
 */
#include "store/table_rebuild.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace gw::store {
namespace {

// Each case sets the column's default to 'n'. An existing default of any form is replaced, whether
// a parenthesised expression, a negative number or quoted text holding commas and parentheses;
// otherwise one is added after the type. Names match without case and inside double quotes or
// brackets, and the b text inside a's default string is not taken for column b. A constraint named
// b, or an absent column, gives no result.
TEST(WithColumnDefault, Table) {
    const struct {
        const char* sql;
        const char* column;
        const char* expected;  // nullptr: no such column
    } cases[] = {
        {"create table t (a text, b text default 'x', c integer)", "b",
         "create table t (a text, b text default 'n', c integer)"},
        {"create table t (a text, b text, c integer)", "B", "create table t (a text, b text default 'n', c integer)"},
        {"create table t (a text, b varchar(255))", "b", "create table t (a text, b varchar(255) default 'n')"},
        {"create table t (b text default ('x' || char(13, 10)) not null)", "b",
         "create table t (b text default 'n' not null)"},
        {"create table t (b integer default -1, c)", "b", "create table t (b integer default 'n', c)"},
        {"create table t (\"b\" text DEFAULT 'it''s, (b)', c)", "b", "create table t (\"b\" text default 'n', c)"},
        {"create table t ([my col] text, b)", "my col", "create table t ([my col] text default 'n', b)"},
        {"create table t (a text default 'b text', b text)", "b",
         "create table t (a text default 'b text', b text default 'n')"},
        {"create table t (a, constraint b unique (a))", "b", nullptr},
        {"create table t (a text)", "b", nullptr},
    };
    for (const auto& c : cases) {
        const auto edited = WithColumnDefault(c.sql, c.column, "'n'");
        if (c.expected) {
            EXPECT_EQ(edited.value_or("(none)"), c.expected) << c.sql;
        } else {
            EXPECT_FALSE(edited) << c.sql;
        }
    }
}

TEST(WithLeadingColumn, PutsTheDefinitionFirst) {
    EXPECT_EQ(
        WithLeadingColumn("create table base (\n  a text,\n  b integer\n)", "id integer primary key").value_or(""),
        "create table base (\n  id integer primary key,\n  a text,\n  b integer\n)");
    // Without a column list there is nowhere to insert, so there is no result.
    EXPECT_FALSE(WithLeadingColumn("create table broken", "id integer"));
}

TEST(RebuildTable, KeepsRowsIdsTheCounterIndexesAndTriggers) {
    gwtest::TempFolder folder;
    SQLite::Database db(folder.path() / "t.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(R"sql(
        create table t (id integer primary key autoincrement, name text collate nocase, v text);
        create index t_name on t (name);
        create table log (x);
        create trigger t_log after insert on t begin insert into log values (new.name); end;
        insert into t (name, v) values ('a', '1'), ('b', '2'), ('gone', '3');
        delete from t where name = 'gone';
        delete from log;
    )sql");
    // TableSql gives the table's stored create statement, which is edited here and then used for
    // the rebuild.
    const auto edited = WithColumnDefault(TableSql(db, "t"), "v", "'new'");
    ASSERT_TRUE(edited);
    RebuildTable(db, "t", *edited);

    EXPECT_EQ(db.execAndGet("select group_concat(id || name || v, ',') from t").getString(), "1a1,2b2");
    // The deleted row had id 3, so this insert gets 4 only if the counter survived the rebuild.
    // The nocase collation lets 'C' find 'c', and a log holding only c shows that the rows copied
    // during the rebuild fired no insert trigger.
    db.exec("insert into t (name) values ('c')");
    EXPECT_EQ(db.execAndGet("select id || v from t where name = 'C'").getString(), "4new");
    EXPECT_EQ(db.execAndGet("select count(*) from sqlite_master where name in ('t_name', 't_log')").getInt(), 2);
    EXPECT_EQ(db.execAndGet("select group_concat(x) from log").getString(), "c");
    EXPECT_EQ(db.execAndGet("pragma integrity_check").getString(), "ok");
}

TEST(RebuildTable, GivesANewKeyColumnTheRowids) {
    gwtest::TempFolder folder;
    SQLite::Database db(folder.path() / "t.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("create table base (a text); insert into base values ('x'); insert into base values ('y');");
    const auto edited = WithLeadingColumn(TableSql(db, "base"), "id integer primary key autoincrement");
    ASSERT_TRUE(edited);
    RebuildTable(db, "base", *edited);
    // The added key column takes each row's rowid, so x and y get 1 and 2.
    EXPECT_EQ(db.execAndGet("select group_concat(id || a) from base").getString(), "1x,2y");
}

TEST(RebuildTable, AFailureLeavesTheTableAsItWas) {
    gwtest::TempFolder folder;
    SQLite::Database db(folder.path() / "t.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("create table t (a text unique); insert into t values ('x');");
    // The replacement statement does not parse, so RebuildTable throws. The table keeps its stored
    // SQL, which SQLite saves with CREATE TABLE in upper case, and its row, and no gw_rebuild
    // table is left behind.
    EXPECT_THROW(RebuildTable(db, "t", "create table t (a text, b not a valid definition ("), SQLite::Exception);
    EXPECT_EQ(TableSql(db, "t"), "CREATE TABLE t (a text unique)");
    EXPECT_EQ(db.execAndGet("select a from t").getString(), "x");
    EXPECT_EQ(db.execAndGet("select count(*) from sqlite_master where name like 'gw_rebuild%'").getInt(), 0);
}

}  // namespace
}  // namespace gw::store
