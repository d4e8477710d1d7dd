// Whether a PostgreSQL database holds a store this program works, and its upgrade.
#include "store/postgres_store_version.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/postgres_backend.h"
#include "store/postgres_schema.h"
#include "store/schema.h"
#include "support/postgres_server.h"

namespace gw::store {
namespace {

std::unique_ptr<PostgresBackend> Open(const std::string& url) {
    std::string error;
    auto backend = PostgresBackend::Open(url, error);
    if (!backend) throw std::runtime_error(error);
    return backend;
}

// Runs a statement and drops its row count.
void Exec(StoreBackend& db, const std::string& sql, std::vector<SqlValue> values = {}) { db.Execute(sql, values); }

std::string One(StoreBackend& db, const std::string& sql) {
    auto rows = db.Query(sql, {});
    return rows->Next() ? rows->Text(0) : "<none>";
}

TEST(PostgresStoreVersion, StatesAndTheCommandEachRefusalNames) {
    GW_SHARED_POSTGRES(server);
    auto db = Open(server.NewDatabase("version_states"));
    struct Case {
        const char* setup;
        PostgresStoreState state;
        const char* named;
    };
    // The cases run in order on one database, each building on the state the previous one left:
    // nothing, a schema without a base row, version 2.5.3, then 2.6 and 9.1, both current.
    const Case cases[] = {
        {"", PostgresStoreState::missing, "gwtool db copy"},
        {"<schema>", PostgresStoreState::missing, "gwtool db copy"},  // no base row
        {"insert into base (softver) values ('2.5.3')", PostgresStoreState::older, "gwtool db upgrade"},
        {"update base set softver = '2.6'", PostgresStoreState::current, ""},
        {"update base set softver = '9.1'", PostgresStoreState::current, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // "<schema>" runs the store's schema; an empty setup runs nothing.
        if (std::string(c.setup) == "<schema>") {
            Exec(*db, PostgresSchemaSql());
        } else if (*c.setup) {
            Exec(*db, c.setup);
        }
        const PostgresStoreVersion version = ReadPostgresStoreVersion(*db);
        EXPECT_EQ(version.state, c.state);
        const std::string refusal = PostgresStoreRefusal(version);
        // A refusal must name the gwtool command for its state; a current store gets an empty
        // refusal.
        if (*c.named) {
            EXPECT_NE(refusal.find(c.named), std::string::npos) << refusal;
        } else {
            EXPECT_EQ(refusal, "");
        }
    }
}

TEST(PostgresStoreVersion, UpgradeAddsWhatTheSchemaLacks) {
    GW_SHARED_POSTGRES(server);
    auto db = Open(server.NewDatabase("version_upgrade"));
    Exec(*db, PostgresSchemaSql());
    Exec(*db, "insert into base (softver) values (?)", {std::string_view(kSchemaVersion)});
    Exec(*db, "insert into list (title) values ('kept')");
    // A column, an index and a table are removed from a fresh schema, so the upgrade has all three
    // to restore.
    Exec(*db, "alter table list drop column retrytime");
    Exec(*db, "drop index list_work");
    Exec(*db, "drop table plan_lease");

    std::string progress;
    std::string error;
    ASSERT_TRUE(UpgradePostgresStore(*db, progress, error)) << error;
    // Only the column and the table are reported; the index comes back without a progress line, as
    // the check below shows.
    EXPECT_EQ(progress, "column list.retrytime added\ntable plan_lease added\n");
    // The added column has its default in the rows that were there; the table and index are back.
    EXPECT_EQ(One(*db, "select title || '|' || retrytime from list"), "kept|");
    EXPECT_EQ(One(*db, "select count(*) from pg_indexes where indexname = 'list_work'"), "1");
    Exec(*db, "insert into plan_lease (planid, holder) values (1, 'a')");
    // Nothing left to add.
    ASSERT_TRUE(UpgradePostgresStore(*db, progress, error)) << error;
    // A second run has nothing to add and leaves progress empty.
    EXPECT_EQ(progress, "");

    // A store below the first schema PostgreSQL stores had is refused, and left as it is.
    Exec(*db, "update base set softver = '2.5'");
    // The refusal names the stored version, and the base row keeps it.
    EXPECT_FALSE(UpgradePostgresStore(*db, progress, error));
    EXPECT_NE(error.find("2.5"), std::string::npos) << error;
    EXPECT_EQ(One(*db, "select softver from base"), "2.5");
}

}  // namespace
}  // namespace gw::store
