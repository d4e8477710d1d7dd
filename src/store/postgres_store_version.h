#pragma once
// Whether a PostgreSQL database holds a store this program can work, and `gwtool db upgrade` for
// such a store: the tables, columns and indexes of the current schema that it lacks are added
// (made from the same description as the schema itself, postgres_schema.h) and the version is
// recorded in base.softver. Stores reach PostgreSQL through `gwtool db copy` at schema 2.6 or later,
// so there are no older conversions to run there.
#include <string>

#include "store/store_backend.h"

namespace gw::store {

enum class PostgresStoreState {
    missing,  // no store in the database: it is moved there with gwtool db copy
    older,    // base.softver below this program's schema: gwtool db upgrade brings it up
    current,  // this program's schema or a newer one
};

struct PostgresStoreVersion {
    PostgresStoreState state = PostgresStoreState::missing;
    std::string softver;
};

// Throws StoreError when the database cannot be read.
PostgresStoreVersion ReadPostgresStoreVersion(StoreBackend& db);

// The reason a program refuses the store, naming the gwtool command that helps; empty for a
// current store.
std::string PostgresStoreRefusal(const PostgresStoreVersion& version);

// Adds what the schema lacks in one transaction and records the current version; false with the
// reason in error, the database left as it was. `progress` receives one line per addition.
bool UpgradePostgresStore(StoreBackend& db, std::string& progress, std::string& error);

}  // namespace gw::store
