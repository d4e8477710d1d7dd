/*
 * Builds a test store. gw.db is always created in the folder first. For PostgreSQL, a new database
 * is made on the shared server and the fresh store is copied into it. Connect then opens the
 * SQLite file or the PostgreSQL database. Any failure is kept in error_, and Connect rethrows it.
 */
#include "support/test_store.h"

#include <unistd.h>

#include <vector>

#include "store/postgres_backend.h"
#include "store/schema.h"
#include "store/store_copy.h"
#include "store/store_error.h"
#include "support/postgres_server.h"

namespace gwtest {

std::string StoreDatabaseName(const testing::TestParamInfo<StoreDatabase>& info) {
    return info.param == StoreDatabase::sqlite ? "SQLite" : "PostgreSQL";
}

TestStore::TestStore(StoreDatabase database, const std::filesystem::path& folder)
    : database_(database), folder_(folder) {
    // CreateDatabase fills error_ on failure, and this constructor returns early. The PostgreSQL
    // copy is taken from this file.
    if (!gw::store::CreateDatabase(folder, error_)) return;
    if (database != StoreDatabase::postgres) return;
    PostgresServer& server = SharedPostgresServer();
    if (!server.ok()) {
        error_ = server.error();
        return;
    }
    // The pid together with a per-process counter gives each store its own database name, for
    // example store4242_1 and then store4242_2.
    static int stores = 0;
    url_ = server.NewDatabase("store" + std::to_string(::getpid()) + "_" + std::to_string(++stores));
    if (url_.empty()) {
        error_ = server.error();
        return;
    }
    std::vector<gw::store::CopiedTable> copied;
    // A failed copy leaves error_ set by CopyToPostgres and clears url_, so the store is reported
    // as unusable.
    if (!gw::store::CopyToPostgres(folder, url_, copied, error_)) url_.clear();
}

gw::store::Connection TestStore::Connect() const {
    // A store that could not be made throws its recorded reason, so a test fails at the first
    // connection.
    if (!error_.empty()) throw gw::store::StoreError(error_);
    if (database_ == StoreDatabase::sqlite) return gw::store::Connection(folder_);
    std::string error;
    auto backend = gw::store::PostgresBackend::Open(url_, error);
    if (!backend) throw gw::store::StoreError(error);
    // The folder is passed along with the PostgreSQL backend.
    return gw::store::Connection(std::move(backend), folder_);
}

}  // namespace gwtest
