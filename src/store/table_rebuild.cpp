/*
 * Lets a SQLite table be replaced by one made from new CREATE TABLE text. A small tokenizer and
 * SplitDefinitions find the top-level list of column definitions and constraints, which
 * WithColumnDefault and WithLeadingColumn edit. RebuildTable then, inside a savepoint, renames the
 * old table aside, creates the new one, copies the rows with their rowids, drops the old table,
 * recreates its indexes and triggers, and carries its AUTOINCREMENT counter over.
 */
#include "store/table_rebuild.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <strings.h>

#include <exception>
#include <vector>

#include "store/sql_identifier.h"

namespace gw::store {
namespace {

// One token of a CREATE TABLE text: a quoted name or literal, a parenthesis, a comma, or a run
// of other characters (keywords, names, numbers, operators).
struct Token {
    // Byte offsets into the SQL text, with end just past the token.
    std::size_t begin = 0;
    std::size_t end = 0;
    char kind = 'w';  // 'w' word, 'q' quoted, or the punctuation character itself
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Blanks and comments are dropped. An unclosed quote or comment runs to the end of the text rather
// than failing. Example: "a(b 'it''s')" gives word a, '(', word b, quoted 'it''s' and ')'.
std::vector<Token> Tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (IsBlank(c)) {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            const std::size_t eol = sql.find('\n', i);
            i = eol == std::string_view::npos ? sql.size() : eol + 1;
        } else if (sql.substr(i, 2) == "/*") {
            const std::size_t close = sql.find("*/", i + 2);
            i = close == std::string_view::npos ? sql.size() : close + 2;
        } else if (c == '(' || c == ')' || c == ',' || c == ';') {
            tokens.push_back({i, i + 1, c});
            ++i;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == close) {
                    // A doubled quote stands for itself; brackets have no escape.
                    if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const std::size_t end = j < sql.size() ? j + 1 : sql.size();
            tokens.push_back({i, end, 'q'});
            i = end;
        } else {
            std::size_t j = i;
            // A word stops at anything that would begin another token, so "a--x" is the word a
            // followed by a comment.
            while (j < sql.size() && !IsBlank(sql[j]) && sql[j] != '(' && sql[j] != ')' && sql[j] != ',' &&
                   sql[j] != ';' && sql[j] != '\'' && sql[j] != '"' && sql[j] != '`' && sql[j] != '[' &&
                   sql.substr(j, 2) != "--" && sql.substr(j, 2) != "/*") {
                ++j;
            }
            tokens.push_back({i, j, 'w'});
            i = j;
        }
    }
    return tokens;
}

bool SameWord(std::string_view a, std::string_view b) {
    // Equal length is required, so "int" never matches "integer"; letters compare without regard
    // to case.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A name as written, without its quotes.
std::string Unquoted(std::string_view text) {
    // Single-quoted literals come back as written. Example: "a""b" in double quotes loses its
    // outer quotes and one of each doubled pair, giving a"b.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '`' || text.front() == '[')) {
        const char close = text.front() == '[' ? ']' : text.front();
        std::string name;
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            name.push_back(text[i]);
            if (close != ']' && text[i] == close) ++i;
        }
        return name;
    }
    return std::string(text);
}

// Token ranges [first, last) of the column definitions and table constraints, and the index of
// the opening parenthesis of the list.
struct Definitions {
    std::size_t open = 0;
    std::vector<std::pair<std::size_t, std::size_t>> parts;
};

// The first '(' opens the list; commas at depth zero end one part, and the ')' that brings depth
// back below zero ends the last. Example: "t (a int, b numeric(10,2))" gives two parts, since the
// comma inside numeric(...) is at depth one. No '(' or an unclosed list gives nothing; "t ()"
// gives one empty part.
std::optional<Definitions> SplitDefinitions(const std::vector<Token>& tokens) {
    Definitions d;
    std::size_t i = 0;
    while (i < tokens.size() && tokens[i].kind != '(') ++i;
    if (i == tokens.size()) return std::nullopt;
    d.open = i;
    int depth = 0;
    std::size_t first = i + 1;
    for (std::size_t j = i + 1; j < tokens.size(); ++j) {
        if (tokens[j].kind == '(') ++depth;
        if (tokens[j].kind == ')') {
            if (depth == 0) {
                d.parts.emplace_back(first, j);
                return d;
            }
            --depth;
        }
        if (tokens[j].kind == ',' && depth == 0) {
            d.parts.emplace_back(first, j);
            first = j + 1;
        }
    }
    return std::nullopt;
}

// Only an unquoted first word is tested, so a column written as "check" in quotes still counts as
// a column.
bool IsTableConstraint(std::string_view word) {
    for (const char* keyword : {"constraint", "primary", "unique", "check", "foreign"}) {
        if (SameWord(word, keyword)) return true;
    }
    return false;
}

std::vector<std::string> ColumnNames(SQLite::Database& db, std::string_view table) {
    std::vector<std::string> names;
    SQLite::Statement info(db, "select name from pragma_table_info(?) order by cid");
    info.bind(1, std::string(table));
    while (info.executeStep()) names.push_back(info.getColumn(0).getString());
    return names;
}

// The column that is the rowid (a lone INTEGER PRIMARY KEY), or empty.
std::string RowidColumn(SQLite::Database& db, std::string_view table) {
    // A rowid alias needs exactly one key column declared integer, in any case; a composite key or
    // a key of another type gives empty.
    SQLite::Statement info(db, "select name, type from pragma_table_info(?) where pk > 0");
    info.bind(1, std::string(table));
    std::string name;
    int keys = 0;
    while (info.executeStep()) {
        ++keys;
        if (SameWord(info.getColumn(1).getString(), "integer")) name = info.getColumn(0).getString();
    }
    return keys == 1 ? name : std::string();
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
    for (const auto& n : names) {
        if (SameWord(n, name)) return true;
    }
    return false;
}

// sqlite_sequence exists only after an AUTOINCREMENT table has been created, so preparing this
// throws before then; a table without a row also gives nothing.
std::optional<std::int64_t> Sequence(SQLite::Database& db, std::string_view table) {
    try {
        SQLite::Statement row(db, "select seq from sqlite_sequence where name=? collate nocase");
        row.bind(1, std::string(table));
        if (row.executeStep()) return row.getColumn(0).getInt64();
    } catch (const SQLite::Exception&) {
        // No AUTOINCREMENT table yet: no counter to keep.
    }
    return std::nullopt;
}

void CopyRowsAndRename(SQLite::Database& db, const std::string& table, const std::string& create_sql) {
    const std::string old_name = "gw_rebuild_" + table;
    std::vector<std::string> dependents;
    {
        // Saved before the old table goes, because dropping it drops its indexes and triggers;
        // their own SQL, naming the table by its old name, recreates them on the new one.
        SQLite::Statement rows(db,
                               "select sql from sqlite_master where tbl_name=? collate nocase "
                               "and type in ('index', 'trigger') and sql is not null");
        rows.bind(1, table);
        while (rows.executeStep()) dependents.push_back(rows.getColumn(0).getString());
    }
    // Read before the rename and drop, which carry the table's sqlite_sequence row away.
    const auto counter = Sequence(db, table);

    db.exec("alter table " + QuoteIdentifier(table) + " rename to " + QuoteIdentifier(old_name));
    db.exec(create_sql);

    const std::vector<std::string> old_columns = ColumnNames(db, old_name);
    // The key is that of the new definition, looked up after it is created.
    const std::string key = RowidColumn(db, table);
    std::string columns = "rowid";
    // The new rowid is filled from the old key column when the old table has it, else from the old
    // rowid. Example: a new leading id column absent from the old table receives the old rowids as
    // its ids.
    std::string values = Contains(old_columns, key) ? QuoteIdentifier(key) : std::string("rowid");
    for (const std::string& column : ColumnNames(db, table)) {
        // The key is already filled through rowid; new columns the old table lacks are left to
        // their defaults.
        if (SameWord(column, key) || !Contains(old_columns, column)) continue;
        columns += ", " + QuoteIdentifier(column);
        values += ", " + QuoteIdentifier(column);
    }
    // Inserting in rowid order keeps the rows in the order they had.
    db.exec("insert into " + QuoteIdentifier(table) + " (" + columns + ") select " + values + " from " +
            QuoteIdentifier(old_name) + " order by rowid");
    db.exec("drop table " + QuoteIdentifier(old_name));
    // A dependent naming a column the new table lacks throws here, and RebuildTable rolls
    // everything back.
    for (const std::string& sql : dependents) db.exec(sql);

    if (counter) {
        // Ids of deleted rows are never given out again.
        SQLite::Statement update(db, "update sqlite_sequence set seq=max(seq, ?) where name=? collate nocase");
        update.bind(1, *counter);
        update.bind(2, table);
        // Copying rows with explicit ids may already have raised seq, hence max. Example: counter
        // 50, highest copied id 42 gives seq 50, so the next id is 51; with no sequence row yet,
        // one is inserted.
        if (update.exec() == 0) {
            SQLite::Statement insert(db, "insert into sqlite_sequence (name, seq) values (?, ?)");
            insert.bind(1, table);
            insert.bind(2, *counter);
            insert.exec();
        }
    }
}

}  // namespace

// Finds the named column (quotes removed, case ignored), skipping table constraints, and replaces
// its DEFAULT clause with "default" and default_sql as given, or appends one after the
// definition's last token. Nothing when there is no list, no such column, a DEFAULT without a
// value, or an unclosed parenthesis.
std::optional<std::string> WithColumnDefault(std::string_view create_sql, std::string_view column,
                                             std::string_view default_sql) {
    const std::vector<Token> tokens = Tokenize(create_sql);
    const auto definitions = SplitDefinitions(tokens);
    if (!definitions) return std::nullopt;
    const auto text = [&](const Token& t) { return create_sql.substr(t.begin, t.end - t.begin); };
    for (const auto& [first, last] : definitions->parts) {
        if (first == last) continue;
        const Token& name = tokens[first];
        if (name.kind == 'w' && IsTableConstraint(text(name))) continue;
        if (!SameWord(Unquoted(text(name)), column)) continue;

        // An empty range means insertion: "b text not null" with "0" becomes "b text not null
        // default 0".
        std::size_t replace_begin = tokens[last - 1].end;
        std::size_t replace_end = replace_begin;
        int depth = 0;
        for (std::size_t i = first + 1; i < last; ++i) {
            if (tokens[i].kind == '(') ++depth;
            if (tokens[i].kind == ')') --depth;
            // Depth keeps a word default inside a check(...) or similar from being taken as the
            // clause.
            if (depth != 0 || tokens[i].kind != 'w' || !SameWord(text(tokens[i]), "default")) continue;
            // The value: a parenthesised expression, a sign and a number, or one token.
            std::size_t v = i + 1;
            if (v >= last) return std::nullopt;
            if (tokens[v].kind == '(') {
                // Stops on the matching ')'; reaching last means the expression never closed.
                for (int d = 0; v < last; ++v) {
                    if (tokens[v].kind == '(') ++d;
                    if (tokens[v].kind == ')' && --d == 0) break;
                }
                if (v == last) return std::nullopt;
            } else if ((text(tokens[v]) == "+" || text(tokens[v]) == "-") && v + 1 < last) {
                ++v;
            }
            replace_begin = tokens[i].begin;
            replace_end = tokens[v].end;
            break;
        }
        std::string edited(create_sql.substr(0, replace_begin));
        // A replacement starts at the word default itself, so only an insertion needs the leading
        // space.
        edited += replace_begin == replace_end ? " default " : "default ";
        edited += default_sql;
        edited += create_sql.substr(replace_end);
        return edited;
    }
    return std::nullopt;
}

std::optional<std::string> WithLeadingColumn(std::string_view create_sql, std::string_view definition) {
    const std::vector<Token> tokens = Tokenize(create_sql);
    const auto definitions = SplitDefinitions(tokens);
    if (!definitions) return std::nullopt;
    // Example: "create table t (a int)" with "id integer primary key" gives "create table t (\n
    // id integer primary key,a int)".
    const std::size_t open = tokens[definitions->open].end;
    return std::string(create_sql.substr(0, open)) + "\n  " + std::string(definition) + "," +
           std::string(create_sql.substr(open));
}

std::string TableSql(SQLite::Database& db, std::string_view table) {
    SQLite::Statement row(db, "select sql from sqlite_master where type='table' and name=? collate nocase");
    row.bind(1, std::string(table));
    // Empty when no table has that name, matched without regard to case.
    return row.executeStep() ? row.getColumn(0).getString() : std::string();
}

// create_sql must create a table of the same name, since the key and columns of the new table are
// read under that name. The savepoint rolls the whole swap back on any failure; rollback to leaves
// it open, so it is released on both paths, and the caller's legacy_alter_table setting is
// restored before the exception is passed on.
void RebuildTable(SQLite::Database& db, std::string_view table, const std::string& create_sql) {
    const bool legacy = db.execAndGet("pragma legacy_alter_table").getInt() != 0;
    // Renaming the old table must not rewrite the other tables' triggers to point at it.
    db.exec("pragma legacy_alter_table=on");
    db.exec("savepoint gw_rebuild");
    try {
        CopyRowsAndRename(db, std::string(table), create_sql);
        db.exec("release gw_rebuild");
    } catch (const std::exception&) {
        db.exec("rollback to gw_rebuild");
        db.exec("release gw_rebuild");
        db.exec(legacy ? "pragma legacy_alter_table=on" : "pragma legacy_alter_table=off");
        throw;
    }
    db.exec(legacy ? "pragma legacy_alter_table=on" : "pragma legacy_alter_table=off");
}

}  // namespace gw::store
