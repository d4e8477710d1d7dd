#pragma once
// A fresh store of the current schema on either database, for the tests that must hold on both:
// gw.db in the test's folder, or that same new store copied into a database of its own on the
// tests' PostgreSQL server (gwtool db copy's way), worked through a Connection like any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "store/connection.h"
#include "support/postgres_server.h"

namespace gwtest {

enum class StoreDatabase { sqlite, postgres };

// "SQLite" or "PostgreSQL", for the names of parameterised tests.
std::string StoreDatabaseName(const testing::TestParamInfo<StoreDatabase>& info);

class TestStore {
public:
    // Creates gw.db in the folder and, for PostgreSQL, its copy in a new database.
    TestStore(StoreDatabase database, const std::filesystem::path& folder);

    // Why the store could not be made; empty when it was.
    const std::string& error() const { return error_; }
    // The PostgreSQL address of the store; empty for gw.db.
    const std::string& url() const { return url_; }

    // A connection of its own to the store, as each worker has one; throws StoreError on failure.
    gw::store::Connection Connect() const;

private:
    StoreDatabase database_;
    std::filesystem::path folder_;
    std::string url_;
    std::string error_;
};

}  // namespace gwtest

// In a test of a suite parameterised over StoreDatabase: skipped when it is PostgreSQL's turn and
// the server binaries are missing, as every test that needs the server is.
#define GW_SKIP_WITHOUT_STORE_DATABASE(database)                                                  \
    if ((database) == gwtest::StoreDatabase::postgres && gwtest::PostgresServer::BinFolder().empty()) \
    GTEST_SKIP() << "PostgreSQL server binaries (initdb, pg_ctl) are not installed"
