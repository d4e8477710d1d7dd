/*
 * Builds a throwaway PostgreSQL cluster for the tests and runs it on loopback. The constructor
 * finds the newest installed server binaries, runs initdb into the data folder of a TempFolder,
 * then calls StartOnFreePort, which writes the port and settings into postgresql.auto.conf and
 * starts pg_ctl. Every server program goes through Run, which switches to the postgres account via
 * setpriv when the process is root and records failures in error_. ok() depends only on port_,
 * which is set after a start succeeds. The destructor uses it to decide whether a stop is needed.
 */
#include "support/postgres_server.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "support/run_program.h"

namespace gwtest {
namespace {

// How many fresh ports StartOnFreePort tries before it gives up, and only when the server log
// shows a bind clash.
constexpr int kStartTries = 5;
constexpr const char* kSuperuser = "postgres";

// A port nobody listens on at this moment; the server may still lose it to another process before
// it binds, so the start is retried on a clash.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Keeps only the last 2000 characters, where a failing program's final messages are. For example,
// a 5000-character log becomes its characters from offset 3000 onwards.
std::string Tail(const std::string& text) {
    constexpr std::size_t kShown = 2000;
    return text.size() > kShown ? text.substr(text.size() - kShown) : text;
}

}  // namespace

// Returns the bin folder of a version folder only when both initdb and pg_ctl are there. A missing
// /usr/lib/postgresql only sets ec and gives an empty result.
std::string PostgresServer::BinFolder() {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = entry.path() / "bin";
        if (std::filesystem::exists(bin / "initdb", ec) && std::filesystem::exists(bin / "pg_ctl", ec)) {
            found.push_back(bin);
        }
    }
    if (found.empty()) return {};
    // Version folders are numbers: the longest, then the greatest name is the newest.
    return std::max_element(found.begin(), found.end(),
                            [](const auto& a, const auto& b) {
                                const auto x = a.parent_path().filename().string();
                                const auto y = b.parent_path().filename().string();
                                // Comparing by length first puts "9" below "16". Names of equal
                                // length, such as "15" and "16", are compared as text.
                                return x.size() != y.size() ? x.size() < y.size() : x < y;
                            })
        ->string();
}

PostgresServer::PostgresServer() : bin_(BinFolder()) {
    if (bin_.empty()) {
        error_ = "no PostgreSQL server binaries under /usr/lib/postgresql";
        return;
    }
    // As root, the temporary folder is limited to 0700 and handed to the postgres account, so that
    // initdb run as that user can create the data folder inside it.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam(kSuperuser);
        if (!user) {
            error_ = "running as root, and there is no postgres user to run the server as";
            return;
        }
        std::error_code ec;
        std::filesystem::permissions(folder_.path(), std::filesystem::perms(0700), ec);
        if (::chown(folder_.path().c_str(), user->pw_uid, user->pw_gid) != 0) {
            error_ = "cannot give " + folder_.path().string() + " to the postgres user";
            return;
        }
        as_postgres_ = true;
    }
    const std::string data = (folder_.path() / "data").string();
    // Trust authentication lets the tests connect as postgres without a password. -N skips
    // initdb's disk syncs. On failure Run has already filled error_, and port_ stays 0, so ok() is
    // false.
    if (!Run("initdb", {"-D", data, "-U", kSuperuser, "--auth=trust", "--encoding=UTF8", "--locale=C", "-N"},
             "initdb.log")) {
        return;
    }
    StartOnFreePort();
}

PostgresServer::~PostgresServer() {
    // port_ is above 0 only after a successful start, so a cluster that never ran is not stopped.
    // Immediate mode with -w stops at once and waits until the server is down, before TempFolder
    // removes the data.
    if (port_ > 0) Run("pg_ctl", {"stop", "-D", (folder_.path() / "data").string(), "-m", "immediate", "-w"}, "stop.log");
}

bool PostgresServer::Run(const std::string& program, const std::vector<std::string>& args, const std::string& log) {
    std::vector<std::string> argv;
    std::string path = bin_ + "/" + program;
    // Under root the real program becomes an argument of setpriv, which drops to the postgres user
    // and group before running it. Because the path is absolute, RunProgram uses it as it stands.
    if (as_postgres_) {
        argv = {"--reuid=postgres", "--regid=postgres", "--clear-groups", "--", path};
        path = "/usr/bin/setpriv";
    }
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramResult result = RunProgram(path, argv);
    if (result.exit_code == 0) return true;
    // The message carries the exit code and the tail of stdout plus stderr. The full output goes
    // to the named log in the folder, and only on failure.
    error_ = program + " failed (" + std::to_string(result.exit_code) + "): " + Tail(result.out + result.err);
    std::ofstream(folder_.path() / log) << result.out << result.err;
    return false;
}

bool PostgresServer::StartOnFreePort() {
    const auto data = folder_.path() / "data";
    const auto log = folder_.path() / "server.log";
    for (int attempt = 0; attempt < kStartTries; ++attempt) {
        const int port = FreePort();
        if (port == 0) {
            error_ = "no free port on 127.0.0.1";
            return false;
        }
        // postgresql.auto.conf is read last, so these win over everything initdb wrote. No disk
        // syncs: a test's cluster never outlives the test.
        std::ofstream(data / "postgresql.auto.conf", std::ios::trunc)
            << "listen_addresses = '127.0.0.1'\n"
            << "port = " << port << "\n"
            << "unix_socket_directories = '" << folder_.path().string() << "'\n"
            << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
            << "shared_buffers = 16MB\nmax_connections = 30\n";
        if (Run("pg_ctl", {"start", "-D", data.string(), "-w", "-t", "60", "-l", log.string()}, "pg_ctl.log")) {
            port_ = port;
            error_.clear();
            return true;
        }
        const std::string text = ReadFile(log);
        // Only a port clash is worth another try. Any other start failure appends the server log's
        // tail to Run's message and ends the loop at once.
        if (text.find("could not bind") == std::string::npos && text.find("in use") == std::string::npos) {
            error_ += "\n" + Tail(text);
            return false;
        }
    }
    // Reached only when every try clashed on its port; error_ still holds the last failure's text.
    error_ = "no free port after " + std::to_string(kStartTries) + " tries: " + error_;
    return false;
}

std::string PostgresServer::Url(const std::string& database) const {
    return "postgresql://" + std::string(kSuperuser) + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresServer::NewDatabase(const std::string& name) {
    if (!ok()) return {};
    // Connects to the postgres maintenance database, which initdb always creates. PQfinish closes
    // the connection on every return path.
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(Url("postgres").c_str()), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        error_ = PQerrorMessage(connection.get());
        return {};
    }
    // The test names its database; quoted as an identifier all the same.
    std::string quoted = "\"";
    // Double quotes inside the name are doubled, as in SQL identifiers: a"b becomes "a""b".
    for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(connection.get(), ("create database " + quoted + "\"").c_str()), &PQclear);
    // A failed CREATE DATABASE, for example for a name that already exists, leaves the server's
    // message in error_ and returns empty.
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        error_ = PQresultErrorMessage(result.get());
        return {};
    }
    return Url(name);
}

}  // namespace gwtest
