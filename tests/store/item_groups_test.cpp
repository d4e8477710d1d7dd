// Groups and items of the editors on a real gw.db: unique names, orphans, copies, name checks.
#include "store/item_groups.h"
#include "store/transaction.h"

#include <gtest/gtest.h>

#include <optional>

#include "store/item_row.h"
#include "store/schema.h"
#include "support/temp_folder.h"
#include "support/test_store.h"

namespace gw::store {
namespace {

class ItemGroupsTest : public ::testing::TestWithParam<gwtest::StoreDatabase> {
protected:
    void SetUp() override {
        GW_SKIP_WITHOUT_STORE_DATABASE(GetParam());
        store.emplace(GetParam(), folder.path());
        ASSERT_EQ(store->error(), "");
        db.emplace(store->Connect());
    }

    std::int64_t GroupOf(ItemKind kind, std::int64_t id) {
        auto query = db->Query(std::string("select g_id from ") + InfoOf(kind).table + " where id=?", id);
        EXPECT_TRUE(query.Next());
        return query.IsNull(0) ? -1 : query.Int64(0);
    }
    int Count(const std::string& table) {
        auto query = db->Query("select count(*) from " + table);
        query.Next();
        return query.Int(0);
    }

    gwtest::TempFolder folder;
    std::optional<gwtest::TestStore> store;
    std::optional<Connection> db;
};

// On gw.db and on PostgreSQL alike.
INSTANTIATE_TEST_SUITE_P(Stores, ItemGroupsTest,
                         ::testing::Values(gwtest::StoreDatabase::sqlite, gwtest::StoreDatabase::postgres),
                         gwtest::StoreDatabaseName);

TEST_P(ItemGroupsTest, NewNamesCountUpWithinTheirKind) {
    EXPECT_EQ(AddGroup(*db, ItemKind::plan).name, "新建分组");
    EXPECT_EQ(AddGroup(*db, ItemKind::plan).name, "新建分组(1)");
    // Group names are unique per kind only.
    const TreeGroup rules = AddGroup(*db, ItemKind::cj);
    EXPECT_EQ(rules.name, "新建分组");

    EXPECT_EQ(AddItem(*db, ItemKind::cj, rules.id).name, "新建项");
    EXPECT_EQ(AddItem(*db, ItemKind::cj, rules.id).name, "新建项(1)");
    EXPECT_EQ(AddItem(*db, ItemKind::cj, rules.id).name, "新建项(2)");
    EXPECT_EQ(AddItem(*db, ItemKind::key, rules.id).name, "新建项");
    // Jet compared names without case; so do we.
    db->Execute("insert into rule_post (name, g_id) values ('ABC', 1)");
    EXPECT_EQ(UniqueItemName(*db, ItemKind::post, "abc"), "abc(1)");
}

TEST_P(ItemGroupsTest, AfterNineHundredNinetyNineTakenNamesTheThousandthIsGivenUnchecked) {
    {
        gw::store::Transaction fill(*db);
        db->Execute("insert into plan (name) values ('p')");
        for (int n = 1; n <= 999; ++n) db->Execute("insert into plan (name) values (?)", "p(" + std::to_string(n) + ")");
        db->Execute("insert into plan (name) values ('p(1000)')");
        fill.Commit();
    }
    EXPECT_EQ(UniqueItemName(*db, ItemKind::plan, "p"), "p(1000)");
}

TEST_P(ItemGroupsTest, CopiesKeepGroupAndSettingsUnderTheNextFreeName) {
    const TreeGroup first = AddGroup(*db, ItemKind::post);
    const TreeGroup second = AddGroup(*db, ItemKind::post);
    const TreeItem original = AddItem(*db, ItemKind::post, second.id);
    AddItem(*db, ItemKind::post, first.id);
    AddItem(*db, ItemKind::post, first.id);
    db->Execute("update rule_post set URLpost='http://127.0.0.1/post.php', isubb=1 where id=?", original.id);

    const auto copy1 = CopyItem(*db, ItemKind::post, original.id, original.name);
    const auto copy2 = CopyItem(*db, ItemKind::post, original.id, original.name);
    ASSERT_TRUE(copy1 && copy2);
    EXPECT_EQ(copy1->name, "新建项(3)");
    EXPECT_EQ(copy2->name, "新建项(4)");
    const auto row = ReadItemRow(*db, "rule_post", copy2->id);
    ASSERT_TRUE(row);
    EXPECT_EQ(std::get<std::string>(row->Value("urlpost")), "http://127.0.0.1/post.php");
    EXPECT_EQ(std::get<std::int64_t>(row->Value("isubb")), 1);
    EXPECT_EQ(GroupOf(ItemKind::post, copy2->id), second.id);

    const int rows = Count("rule_post");
    EXPECT_FALSE(CopyItem(*db, ItemKind::post, 9999, "x"));
    EXPECT_EQ(Count("rule_post"), rows);
}

TEST_P(ItemGroupsTest, OrphansMoveIntoTheHighestGroupOfTheirKind) {
    const TreeGroup low = AddGroup(*db, ItemKind::key);
    const TreeGroup high = AddGroup(*db, ItemKind::key);
    const TreeGroup other_kind = AddGroup(*db, ItemKind::plan);
    const TreeItem kept = AddItem(*db, ItemKind::key, low.id);
    const TreeItem lost = AddItem(*db, ItemKind::key, 777);
    const TreeItem wrong_kind = AddItem(*db, ItemKind::key, other_kind.id);
    db->Execute("insert into rule_key (name, g_id) values ('no group', null)");
    const std::int64_t no_group = db->LastInsertId();

    EXPECT_EQ(AdoptOrphans(*db, ItemKind::key), 2);
    EXPECT_EQ(GroupOf(ItemKind::key, kept.id), low.id);
    EXPECT_EQ(GroupOf(ItemKind::key, lost.id), high.id);
    EXPECT_EQ(GroupOf(ItemKind::key, wrong_kind.id), high.id);
    EXPECT_EQ(GroupOf(ItemKind::key, no_group), -1);

    const auto tree = ReadGroupTree(*db, ItemKind::key);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].items.size(), 1u);
    EXPECT_EQ(tree[1].items.size(), 2u);
}

TEST_P(ItemGroupsTest, OrphansStayWhenTheKindHasNoGroup) {
    const TreeItem item = AddItem(*db, ItemKind::cj, 5);
    EXPECT_EQ(AdoptOrphans(*db, ItemKind::cj), 0);
    EXPECT_EQ(GroupOf(ItemKind::cj, item.id), 5);
}

TEST_P(ItemGroupsTest, NameChecks) {
    const TreeGroup plans = AddGroup(*db, ItemKind::plan);
    const TreeGroup rules = AddGroup(*db, ItemKind::cj);
    const TreeGroup rules2 = AddGroup(*db, ItemKind::cj);
    AddItem(*db, ItemKind::cj, rules.id);
    db->Execute("update glist set g_name='采集组' where g_id=?", rules.id);
    db->Execute("insert into rule_c (name, g_id) values ('it''s', ?)", rules2.id);

    struct Case {
        ItemKind kind;
        bool group;
        const char* typed;
        NameCheck expected;
        const char* trimmed;
    };
    const Case cases[] = {
        {ItemKind::cj, false, "  \t ", NameCheck::empty, ""},
        {ItemKind::cj, false, " a<b ", NameCheck::forbidden, "a<b"},
        {ItemKind::cj, false, "a>b", NameCheck::forbidden, "a>b"},
        {ItemKind::cj, false, "a=b", NameCheck::forbidden, "a=b"},
        {ItemKind::cj, false, "a[b", NameCheck::forbidden, "a[b"},
        {ItemKind::cj, false, "a]b", NameCheck::forbidden, "a]b"},
        {ItemKind::cj, false, "a/b", NameCheck::forbidden, "a/b"},
        {ItemKind::cj, false, "a@b", NameCheck::forbidden, "a@b"},
        {ItemKind::cj, false, "a%b", NameCheck::forbidden, "a%b"},
        // an item name used in another group of the table
        {ItemKind::cj, false, "新建项", NameCheck::taken, "新建项"},
        {ItemKind::cj, false, "IT'S", NameCheck::taken, "IT'S"},
        {ItemKind::cj, false, "that's new", NameCheck::ok, "that's new"},
        {ItemKind::key, false, "新建项", NameCheck::ok, "新建项"},
        // a group name of another kind
        {ItemKind::plan, true, "采集组", NameCheck::ok, "采集组"},
        {ItemKind::cj, true, " 采集组 ", NameCheck::taken, "采集组"},
        {ItemKind::cj, true, "x' or '1'='1", NameCheck::forbidden, "x' or '1'='1"},
        {ItemKind::cj, true, "x' or 'a'<>'", NameCheck::forbidden, "x' or 'a'<>'"},
        {ItemKind::cj, true, "o'clock", NameCheck::ok, "o'clock"},
    };
    for (const Case& c : cases) {
        std::string trimmed;
        const NameCheck check = c.group ? CheckGroupName(*db, c.kind, c.typed, trimmed)
                                        : CheckItemName(*db, c.kind, c.typed, trimmed);
        EXPECT_EQ(check, c.expected) << c.typed;
        EXPECT_EQ(trimmed, c.trimmed) << c.typed;
    }
    EXPECT_EQ(NameCheckMessage(NameCheck::forbidden), "名称不能含有“< > [ ] = / @ %”等符号");
    EXPECT_TRUE(RenameGroup(*db, plans.id, "o'clock"));
    std::string trimmed;
    EXPECT_EQ(CheckGroupName(*db, ItemKind::plan, "O'Clock", trimmed), NameCheck::taken);
}

TEST_P(ItemGroupsTest, OnlyEmptyGroupsAreDeleted) {
    const TreeGroup full = AddGroup(*db, ItemKind::plan);
    const TreeGroup empty = AddGroup(*db, ItemKind::plan);
    AddItem(*db, ItemKind::plan, full.id);
    EXPECT_EQ(DeleteGroup(*db, ItemKind::plan, full.id), GroupDelete::not_empty);
    EXPECT_EQ(DeleteGroup(*db, ItemKind::plan, empty.id), GroupDelete::deleted);
    EXPECT_EQ(DeleteGroup(*db, ItemKind::cj, full.id), GroupDelete::failed);
    EXPECT_EQ(Count("glist"), 1);
}

TEST_P(ItemGroupsTest, RememberedItemsArePerKind) {
    EXPECT_EQ(RememberedItem(*db, ItemKind::cj), 0);
    db->Execute("update base set recmg=null");
    EXPECT_EQ(RememberedItem(*db, ItemKind::key), 0);
    EXPECT_TRUE(RememberItem(*db, ItemKind::cj, 12));
    EXPECT_TRUE(RememberItem(*db, ItemKind::key, 13));
    EXPECT_EQ(RememberedItem(*db, ItemKind::cj), 12);
    EXPECT_EQ(RememberedItem(*db, ItemKind::key), 13);
    EXPECT_EQ(RememberedItem(*db, ItemKind::post), 0);
}

TEST_P(ItemGroupsTest, RowFieldsAreWrittenByColumnNameOnly) {
    const TreeItem item = AddItem(*db, ItemKind::plan, 1);
    WriteItemFields(*db, "plan", item.id, {{"Prename", std::string("gw_")}, {"plandelay", std::int64_t{5}}});
    const auto row = ReadItemRow(*db, "plan", item.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(std::get<std::string>(row->Value("prename")), "gw_");
    EXPECT_EQ(std::get<std::int64_t>(row->Value("PLANDELAY")), 5);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row->Value("rulecj")));
    EXPECT_THROW(WriteItemFields(*db, "plan", item.id, {{"name=name,g_id", std::string("x")}}), gw::store::StoreError);
    EXPECT_FALSE(ReadItemRow(*db, "plan", item.id + 1));
}

}  // namespace
}  // namespace gw::store
