#pragma once
// A real PostgreSQL server for the tests: a fresh cluster in a temporary folder, listening on
// 127.0.0.1 only on a free port, trust authentication for local connections only, stopped and
// removed at the end. The server refuses to run as root, so under root it runs as `postgres`.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace gwtest {

class PostgresServer {
public:
    // The folder of initdb and pg_ctl (the newest installed version), or empty when the server
    // binaries are missing: the tests that need a server are skipped then.
    static std::string BinFolder();

    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool ok() const { return port_ > 0; }
    // Why the server did not start, with the end of its log.
    const std::string& error() const { return error_; }
    int port() const { return port_; }

    // postgresql://postgres@127.0.0.1:PORT/<database>
    std::string Url(const std::string& database) const;
    // Creates an empty database and returns its address; empty with error() set on failure.
    std::string NewDatabase(const std::string& name);

private:
    bool Run(const std::string& program, const std::vector<std::string>& args, const std::string& log);
    bool StartOnFreePort();

    TempFolder folder_;
    std::string bin_;
    bool as_postgres_ = false;
    int port_ = 0;
    std::string error_;
};

inline PostgresServer& SharedPostgresServer() {
    static PostgresServer server;
    return server;
}

}  // namespace gwtest

// One server for the whole test program, started by the first test that asks for it; the test is
// skipped when the server binaries are missing and fails when the server does not start.
// The argument names the variable the macro declares, so it cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define GW_SHARED_POSTGRES(server)                                                        \
    if (gwtest::PostgresServer::BinFolder().empty())                                     \
        GTEST_SKIP() << "PostgreSQL server binaries (initdb, pg_ctl) are not installed"; \
    gwtest::PostgresServer& server = gwtest::SharedPostgresServer();                     \
    ASSERT_TRUE(server.ok()) << server.error()
// NOLINTEND(bugprone-macro-parentheses)
