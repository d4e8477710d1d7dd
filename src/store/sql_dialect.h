#pragma once
// The store's statements are written once, in SQLite's dialect (store_backend.h). This is the one
// place that says how such a statement reads on PostgreSQL; only the PostgreSQL backend uses it.
//
// What changes, outside quoted literals, quoted identifiers and comments:
// - placeholders: `?` takes the next number, `?NNN` its own, `:name` one number per name (the
//   numbers SQLite gives them, so values bound in order land where they did), written as $N;
// - now() becomes one more parameter holding the caller's local time as text: the server's
//   clock and time zone may differ from this machine's, and every time the store holds is the
//   local time of the machine that wrote it;
// - instr(a, b) -> strpos(a, b), ifnull(a, b) -> coalesce(a, b), like -> ilike (SQLite's like is
//   blind to case), `x collate nocase` -> lower(x);
// - quoted names ("Urllist") in lower case, as the PostgreSQL schema holds every name.
// Yes/No columns are integers on both databases, so statements compare them (postflag<>0) rather
// than use them as conditions; that is kept portable in the statements themselves.
#include <string>
#include <string_view>

namespace gw::store {

struct PostgresStatement {
    std::string sql;
    // How many values the caller binds ($1 .. $parameters).
    int parameters = 0;
    // When not 0, the number of the parameter that carries the local time of now().
    int now_parameter = 0;
};

PostgresStatement ToPostgres(std::string_view sqlite_sql);

}  // namespace gw::store
