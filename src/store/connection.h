#pragma once
// The one database connection of the process and the way statements run on it.
// Every value reaches SQL as a bound parameter; ids are bound as integers.
// Database errors are thrown as SQLite::Exception: the step that runs the statement catches them.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace gw::store {

inline constexpr const char* kDatabaseFileName = "gw.db";
inline constexpr const char* kMissingDatabaseMessage = "程序文件夹中缺少数据库文件gw.db";
inline constexpr int kBusyTimeoutMs = 5000;

// Local time as "yyyy-mm-dd hh:nn:ss", the form every Date/Time column holds.
std::string Now();

// Statements are written in SQLite's dialect: "limit n" where Jet wrote "top n", now() as above
// (registered on the connection), instr(lower(a), lower(b)) for a case-blind InStr.
class Connection {
public:
    // Opens gw.db of the folder for reading and writing; the file is never created here.
    // Throws SQLite::Exception when it cannot be opened or is not a database.
    explicit Connection(const std::filesystem::path& folder);

    SQLite::Database& Database() { return db_; }

    // Runs one statement with its values bound in order; returns the number of changed rows.
    // The statement is prepared once and kept: an article step writes the same few rows each
    // time, and compiling the SQL cost more than running it.
    template <typename... Values>
    int Execute(const std::string& sql, const Values&... values) {
        SQLite::Statement& statement = Prepared(sql);
        const ResetAfterUse reset{statement};
        BindAll(statement, values...);
        return statement.exec();
    }

    // Prepares a query with its values bound in order; step it with executeStep().
    template <typename... Values>
    SQLite::Statement Query(const std::string& sql, const Values&... values) {
        SQLite::Statement statement(db_, sql);
        BindAll(statement, values...);
        return statement;
    }

    std::int64_t LastInsertId() const { return db_.getLastInsertRowid(); }

private:
    // Leaves a kept statement reset (no lock held, whatever the step gave) and without values.
    struct ResetAfterUse {
        SQLite::Statement& statement;
        ~ResetAfterUse() {
            statement.tryReset();
            try {
                statement.clearBindings();
            } catch (const SQLite::Exception&) {
                // Only a misuse fails here; the next use binds every value afresh anyway.
            }
        }
    };
    SQLite::Statement& Prepared(const std::string& sql);

    static void BindOne(SQLite::Statement& s, int i, std::nullptr_t) { s.bind(i); }
    // Yes/No is stored as 1 or 0; every other integer as a 64-bit integer.
    template <typename T>
        requires std::is_integral_v<T>
    static void BindOne(SQLite::Statement& s, int i, T v) {
        if constexpr (std::is_same_v<T, bool>) {
            s.bind(i, v ? 1 : 0);
        } else {
            s.bind(i, static_cast<std::int64_t>(v));
        }
    }
    static void BindOne(SQLite::Statement& s, int i, double v) { s.bind(i, v); }
    template <typename T>
    static void BindOne(SQLite::Statement& s, int i, const std::optional<T>& v) {
        if (v) {
            BindOne(s, i, *v);
        } else {
            s.bind(i);
        }
    }
    static void BindOne(SQLite::Statement& s, int i, const char* v) { s.bind(i, v); }
    static void BindOne(SQLite::Statement& s, int i, const std::string& v) { s.bind(i, v); }
    static void BindOne(SQLite::Statement& s, int i, std::string_view v) { s.bind(i, std::string(v)); }

    template <typename... Values>
    static void BindAll(SQLite::Statement& statement, const Values&... values) {
        int index = 0;
        (BindOne(statement, ++index, values), ...);
    }

    SQLite::Database db_;
    // After db_, so the statements are finalised before the connection closes.
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> prepared_;
};

// The connection of the folder's gw.db, or nothing with the reason in error
// (kMissingDatabaseMessage when there is no gw.db; kPostgresNotYetMessage of store_location.h
// when Gleanwright.ini chooses a PostgreSQL store).
std::optional<Connection> OpenDatabase(const std::filesystem::path& folder, std::string& error);

}  // namespace gw::store
