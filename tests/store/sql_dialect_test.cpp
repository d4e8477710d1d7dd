// The store's statements as PostgreSQL reads them.
#include "store/sql_dialect.h"

#include <gtest/gtest.h>

namespace gw::store {
namespace {

// One statement in SQLite syntax, the PostgreSQL text expected from it, the number of caller
// parameters, and the $ number given to now(), which is 0 when the statement has none.
struct DialectCase {
    const char* sqlite;
    const char* postgres;
    int parameters;
    int now_parameter;
};

// Placeholders become $n. A bare ? takes the next number after the highest used so far, so ?5
// followed by ? gives $5 and $6, and a repeated :name reuses its number. Every now() becomes one
// extra text parameter numbered after the caller's: three ? give $1 to $3, so now() is $4. instr,
// ifnull, like and collate nocase are rewritten to strpos, coalesce, ilike and lower().
TEST(SqlDialect, StatementsReadOnPostgres) {
    const DialectCase cases[] = {
        {"select * from list where id=?", "select * from list where id=$1", 1, 0},
        {"update t set a=?, b=? where c=?", "update t set a=$1, b=$2 where c=$3", 3, 0},
        // Numbered and named placeholders keep the numbers SQLite gives them.
        {"insert into l (a, b) values (?1, ?2) on conflict (a) do update set b = ?2 where l.b <= ?3",
         "insert into l (a, b) values ($1, $2) on conflict (a) do update set b = $2 where l.b <= $3", 3, 0},
        {"select ?5, ?", "select $5, $6", 6, 0},
        {"update base set reccj=:reccj,recmg=:recmg,recplan=:reccj", "update base set reccj=$1,recmg=$2,recplan=$1",
         2, 0},
        // Literals, quoted names and comments are left as they stand.
        {"select '?', \"a?b\", 'it''s now()', ? -- what?\n from t /* instr( :x */",
         "select '?', \"a?b\", 'it''s now()', $1 -- what?\n from t /* instr( :x */", 1, 0},
        {"select '12:30' from t", "select '12:30' from t", 0, 0},
        // Quoted names are lower case on PostgreSQL; quoted text is not a name.
        {"update \"Rule_C\" set \"Urllist\"='Mixed \"Case\"' where \"ID\"=?",
         "update \"rule_c\" set \"urllist\"='Mixed \"Case\"' where \"id\"=$1", 1, 0},
        // now() is one more value, after the caller's.
        {"insert into list(a,posttime) values(?,now())", "insert into list(a,posttime) values($1,($2::text))", 1, 2},
        {"select 1 from list where planid=? and (? = 0 or ifnull(retrytime, '') <= now()) order by id limit ?",
         "select 1 from list where planid=$1 and ($2 = 0 or coalesce(retrytime, '') <= ($4::text)) order by id "
         "limit $3",
         3, 4},
        {"select NOW ( ), now(), t.now, instr from x", "select ($1::text), ($1::text), t.now, instr from x", 0, 1},
        {"select 1 from list where instr(lower(title),lower(?))>0",
         "select 1 from list where strpos(lower(title),lower($1))>0", 1, 0},
        {"select * from t where title like ? and name not LIKE 'a%'",
         "select * from t where title ilike $1 and name not ilike 'a%'", 1, 0},
        {"select p.id from plan p order by p.g_id, p.name collate nocase",
         "select p.id from plan p order by p.g_id, lower(p.name)", 0, 0},
        {"select a from t where \"b\" COLLATE NoCase = 'X' collate nocase order by lower(c) collate nocase, d",
         "select a from t where lower(\"b\") = lower('X') order by lower(lower(c)), d", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sqlite);
        const PostgresStatement statement = ToPostgres(c.sqlite);
        EXPECT_EQ(statement.sql, c.postgres);
        EXPECT_EQ(statement.parameters, c.parameters);
        // now_parameter tells the caller where to bind the current time; in the NOW ( ) case both
        // calls share $1 because there are no caller parameters.
        EXPECT_EQ(statement.now_parameter, c.now_parameter);
    }
}

}  // namespace
}  // namespace gw::store
