// Opening a PostgreSQL store as every program does: chosen by the option or the INI, refused with
// the gwtool command that helps when the database holds no store or an older one.
#include "store/store_open.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/schema.h"
#include "store/store_copy.h"
#include "support/postgres_server.h"
#include "support/temp_folder.h"

namespace gw::store {
namespace {

TEST(OpenStore, APostgresStoreIsOpenedWhenItHoldsTheCurrentSchema) {
    GW_SHARED_POSTGRES(server);
    gwtest::TempFolder folder;
    std::string error;
    ASSERT_TRUE(CreateDatabase(folder.path(), error)) << error;
    const std::string url = server.NewDatabase("open_store");

    // An empty database: the store has to be moved there first.
    EXPECT_FALSE(OpenStore(folder.path(), url, error));
    EXPECT_NE(error.find("gwtool db copy"), std::string::npos) << error;

    std::vector<CopiedTable> copied;
    ASSERT_TRUE(CopyToPostgres(folder.path(), url, copied, error)) << error;
    for (const bool from_ini : {false, true}) {
        SCOPED_TRACE(from_ini ? "[store] url" : "--database");
        folder.Write("Gleanwright.ini", from_ini ? "[store]\nurl=" + url + "\n" : "");
        auto db = OpenStore(folder.path(), from_ini ? "" : url, error);
        ASSERT_TRUE(db) << error;
        EXPECT_EQ(db->Kind(), DatabaseKind::postgres);
        EXPECT_EQ(db->Folder(), folder.path());
        db->Execute("insert into plan (name) values (?)", "on PostgreSQL");
        auto rows = db->Query("select count(*) from plan where name=?", "ON POSTGRESQL");
        ASSERT_TRUE(rows.Next());
        EXPECT_EQ(rows.Int64(0), from_ini ? 2 : 1);
    }

    auto db = OpenStore(folder.path(), url, error);
    ASSERT_TRUE(db) << error;
    db->Execute("update base set softver='2.5.9'");
    EXPECT_FALSE(OpenStore(folder.path(), url, error));
    EXPECT_NE(error.find("gwtool db upgrade"), std::string::npos) << error;
}

}  // namespace
}  // namespace gw::store
