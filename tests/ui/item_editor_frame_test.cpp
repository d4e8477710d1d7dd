// The editors' shared frame through the object names of its controls and the message service:
// groups and items on a new database, copies, orphans, the remembered item, names, moves by
// drag and drop, deletion and the popup menu's state.
#include "ui/item_editor_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/item_groups.h"
#include "store/schema.h"
#include "support/temp_folder.h"
#include "ui/message_service.h"
#include "editor_fixture.h"

namespace gw::ui {
namespace {

using store::ItemKind;

// Each helper finds a control by its object name or by its node text, so a test drives the frame
// the way a user would and never reaches into its members.
class ItemEditorFrameTest : public EditorFixture {
protected:
    // The frame is shown after Load so that the tree has a laid-out viewport. The drag test needs
    // this for visualItemRect, and the OK test needs it for its isVisible check.
    std::unique_ptr<ItemEditorFrame> Open(ItemKind kind) {
        auto frame = std::make_unique<ItemEditorFrame>(*db, kind);
        EXPECT_TRUE(frame->Load());
        frame->show();
        return frame;
    }
    // The tree is looked up under the name that belongs to the frame's own kind. If the lookup
    // misses, EXPECT_NE records the failure but the helper still returns nullptr to the caller.
    static QTreeWidget* Tree(ItemEditorFrame& frame) {
        auto* tree = frame.findChild<QTreeWidget*>(TreeName(frame.Kind()));
        EXPECT_NE(tree, nullptr);
        return tree;
    }
    // Each kind has its own tree object name, for example ItemKind::cj maps to "T_cj". The switch
    // covers all four enumerators.
    static const char* TreeName(ItemKind kind) {
        switch (kind) {
            case ItemKind::plan:
                return "T_plan";
            case ItemKind::cj:
                return "T_cj";
            case ItemKind::key:
                return "T_key";
            case ItemKind::post:
                return "T_post";
        }
        return "";
    }
    // ASSERT_NE inside a void helper returns only from this helper. The calling test goes on after
    // the failure is recorded, and the message names the button that was missing.
    static void Click(ItemEditorFrame& frame, const char* name) {
        auto* button = frame.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    // Only column 0 of the direct children is read, in display order. Comparing the result with a
    // whole list therefore checks both the names and their sorting.
    static QStringList Texts(const QTreeWidgetItem* parent) {
        QStringList texts;
        for (int i = 0; i < parent->childCount(); ++i) texts << parent->child(i)->text(0);
        return texts;
    }
    // Top-level nodes are the groups, so this lists the group names in display order.
    static QStringList GroupTexts(QTreeWidget* tree) {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(0);
        return texts;
    }
    // Renames the selected node in place, as typing a name and pressing Enter does.
    void Rename(ItemEditorFrame& frame, QTreeWidgetItem* node, const QString& typed) {
        // The node is selected first because the rename action works on the selected node.
        Select(frame, node);
        QApplication::processEvents();  // lets the view forget the editor it closed last
        // Triggering the action opens an inline QLineEdit inside the tree's viewport. The next
        // line finds it as the viewport's QLineEdit child.
        Action(frame, "重命名")->trigger();
        auto* editor = Tree(frame)->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(typed);
        // Return is sent straight to the editor, as a keypress would be. This commits the text, so
        // the frame's end-of-edit name checks run and may post a message.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        QApplication::processEvents();  // the editor is closed by a queued call
    }
};

// On an empty database, adding an item with no group selected only posts "请选择分组" and writes no
// row. Two "添加组" actions then give two distinct default group names.
TEST_F(ItemEditorFrameTest, ANewDatabaseAsksForAGroupFirstAndNamesGroupsInTurn) {
    auto frame = Open(ItemKind::plan);
    EXPECT_EQ(frame->windowTitle(), "方案设定");
    EXPECT_EQ(frame->findChild<QPushButton*>("Btn_add")->text(), "新建方案");
    Click(*frame, "Btn_add");
    EXPECT_EQ(messages, std::vector<std::string>{"请选择分组"});
    // The bound 1 makes "where ?" true, so the count covers every plan row.
    EXPECT_EQ(Scalar("select count(*) from plan where ?", 1), 0);

    Action(*frame, "添加组")->trigger();
    Action(*frame, "添加组")->trigger();
    // The second group gets the "(1)" suffix because the plain default name is already taken in
    // this kind.
    EXPECT_EQ(GroupTexts(Tree(*frame)), (QStringList{"新建分组", "新建分组(1)"}));
    EXPECT_EQ(Scalar("select count(*) from glist where g_type='plan' and ?", 1), 2);
    EXPECT_TRUE(frame->findChild<QPushButton*>("Btn_apply")->isEnabled());
}

// New items and copies in group "乙" are numbered on from the names already present: three adds
// give 新建项, (1), (2), and two copies go on to (3) and (4).
TEST_F(ItemEditorFrameTest, ItemsAndTheirCopiesCountUpInTheirGroup) {
    Group(ItemKind::cj, "甲");
    const std::int64_t second = Group(ItemKind::cj, "乙");
    auto frame = Open(ItemKind::cj);
    QTreeWidgetItem* group = Node(*frame, "乙");
    Select(*frame, group);
    for (int i = 0; i < 3; ++i) Click(*frame, "Btn_add");
    EXPECT_EQ(Texts(group), (QStringList{"新建项", "新建项(1)", "新建项(2)"}));

    Select(*frame, Node(*frame, "新建项"));
    // An unwritten change goes into the copy too.
    frame->SetField("getnum", std::int64_t{42});
    // The original is selected again before each copy, because after a copy the copy itself
    // becomes the current item (see the CurrentItemId check below).
    for (int i = 0; i < 2; ++i) {
        Select(*frame, Node(*frame, "新建项"));
        Action(*frame, "复制规则")->trigger();
    }
    EXPECT_EQ(Texts(group), (QStringList{"新建项", "新建项(1)", "新建项(2)", "新建项(3)", "新建项(4)"}));
    // All five rows, the copies included, carry the second group's g_id.
    EXPECT_EQ(Scalar("select count(*) from rule_c where g_id=?", second), 5);
    const std::int64_t copy = Scalar("select id from rule_c where name=?", std::string("新建项(4)"));
    EXPECT_EQ(frame->CurrentItemId(), copy);
    EXPECT_EQ(std::get<std::int64_t>(frame->Field("getnum")), 42);
}

TEST_F(ItemEditorFrameTest, AnOrphanIsShownInTheHighestGroupOfItsKind) {
    Group(ItemKind::key, "低");
    const std::int64_t high = Group(ItemKind::key, "高");
    // The id 999 belongs to no group, so this row has no group to be shown under.
    const std::int64_t orphan = Item(ItemKind::key, "孤儿", 999);
    auto frame = Open(ItemKind::key);
    // "高" was made after "低", and the orphan is shown under it. The next line shows that this
    // placement is also written into the row's g_id.
    EXPECT_EQ(Node(*frame, "孤儿")->parent(), Node(*frame, "高"));
    EXPECT_EQ(Scalar("select g_id from rule_key where id=?", orphan), high);
}

// base.recpost chooses the selected node when the frame opens. OK stores the node selected at that
// moment. A stored id with no matching row opens with nothing selected.
TEST_F(ItemEditorFrameTest, TheRememberedItemIsSelectedOnOpenAndStoredOnClose) {
    const std::int64_t group = Group(ItemKind::post, "组");
    const std::int64_t first = Item(ItemKind::post, "A", group);
    const std::int64_t second = Item(ItemKind::post, "B", group);
    db->Execute("update base set recpost=?", second);
    {
        auto frame = Open(ItemKind::post);
        EXPECT_EQ(Tree(*frame)->selectedItems().value(0), Node(*frame, "B"));
        EXPECT_EQ(frame->CurrentItemId(), second);
        Select(*frame, Node(*frame, "A"));
        Click(*frame, "Btn_ok");
        EXPECT_FALSE(frame->isVisible());
    }
    EXPECT_EQ(Scalar("select recpost from base where ?", 1), first);

    // No post row has id 999.
    db->Execute("update base set recpost=999");
    auto frame = Open(ItemKind::post);
    EXPECT_TRUE(Tree(*frame)->selectedItems().isEmpty());
    std::vector<qint64> shown;
    // The handler is connected after opening, so only the selection made below is recorded. It
    // must fire exactly once, with that item's id.
    QObject::connect(frame.get(), &ItemEditorFrame::currentItemChanged, [&](qint64 id) { shown.push_back(id); });
    Select(*frame, Node(*frame, "B"));
    EXPECT_EQ(shown, std::vector<qint64>{second});
    EXPECT_EQ(frame->CurrentItemId(), second);
}

TEST_F(ItemEditorFrameTest, CannotOpenWithoutReadableData) {
    // The database is closed before its file is removed. It is then replaced by an empty file and
    // reopened on the same folder.
    db.reset();
    std::filesystem::remove(folder.path() / "gw.db");
    std::ofstream(folder.path() / "gw.db").close();
    db.emplace(folder.path());
    ItemEditorFrame frame(*db, ItemKind::plan);
    // Load reports the failure through its return value and a single message (kEditorLoadFailed),
    // not by throwing.
    EXPECT_FALSE(frame.Load());
    EXPECT_EQ(messages, std::vector<std::string>{kEditorLoadFailed});
}

// Each case renames one node and expects either the given message or none. A refused name leaves
// the node's old text in place.
TEST_F(ItemEditorFrameTest, NamesAreCheckedWhenEditingEnds) {
    const std::int64_t rules = Group(ItemKind::cj, "规则组");
    const std::int64_t other = Group(ItemKind::cj, "另一组");
    Item(ItemKind::cj, "已有", other);
    const std::int64_t item = Item(ItemKind::cj, "规则", rules);
    const std::int64_t plans = Group(ItemKind::plan, "方案组");
    auto frame = Open(ItemKind::cj);

    struct Case {
        const char* node;
        const char* typed;
        const char* message;  // empty: accepted
        const char* shown;
    };
    const Case cases[] = {
        {"规则", "   ", "名称不能为空", "规则"},
        {"规则", "a/b", "名称不能含有“< > [ ] = / @ %”等符号", "规则"},
        {"规则", "已有", "名称不能重复", "规则"},
        // a quote is only a character of the name
        {"规则", " it's ", "", "it's"},
        {"另一组", "x' or '1'", "", "x' or '1'"},
        {"已有", "IT'S", "名称不能重复", "已有"},
        {"规则组", "X' OR '1'", "名称不能重复", "规则组"},
        {"规则组", "方案组", "", "方案组"},
    };
    // The cases run in order on one frame, and each depends on the earlier ones. "IT'S" clashes
    // with "it's" from the fourth case, and "X' OR '1'" clashes with the group renamed in the
    // fifth. Both show that names are compared without regard to case.
    for (const Case& c : cases) {
        // Messages are cleared so that each case is judged only on what its own rename posts.
        messages.clear();
        QTreeWidgetItem* node = Node(*frame, c.node);
        Rename(*frame, node, c.typed);
        // An empty expected message means the rename must post nothing at all.
        EXPECT_EQ(messages, c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.typed;
        EXPECT_EQ(node->text(0).toStdString(), c.shown) << c.typed;
    }
    // Group renames are written at once. The cj group may take "方案组" even though a plan group has
    // that name, so duplicates are checked only within one kind.
    EXPECT_EQ(Text("select g_name from glist where g_id=?", rules), "方案组");
    EXPECT_EQ(Text("select g_name from glist where g_id=?", plans), "方案组");
    EXPECT_EQ(Text("select g_name from glist where g_id=?", other), "x' or '1'");
    // An item's name is written with the rest of its row.
    Select(*frame, Node(*frame, "it's"));
    Click(*frame, "Btn_apply");
    EXPECT_EQ(Text("select name from rule_c where id=?", item), "it's");
    // Once the row is written there is nothing left to apply, so Apply is disabled.
    EXPECT_FALSE(frame->findChild<QPushButton*>("Btn_apply")->isEnabled());
}

TEST_F(ItemEditorFrameTest, CancelDropsTheUnwrittenRename) {
    const std::int64_t item = Item(ItemKind::plan, "方案", Group(ItemKind::plan, "组"));
    auto frame = Open(ItemKind::plan);
    Rename(*frame, Node(*frame, "方案"), "新名");
    // The rename changed only the in-memory "name" field.
    EXPECT_EQ(frame->Field("name"), store::FieldValue{std::string("新名")});
    Click(*frame, "Btn_cancel");
    EXPECT_EQ(Text("select name from plan where id=?", item), "方案");
    // The row keeps its old name after Cancel, yet base.recplan holds this item's id.
    EXPECT_EQ(Scalar("select recplan from base where ?", 1), item);
}

// The drag is built from hand-made enter, move and drop events aimed at the centre of "乙". "甲"
// must end up inside "乙"'s group, sorted before "乙", with its g_id written and its selection kept.
TEST_F(ItemEditorFrameTest, DroppingAnItemOnAnotherItemMovesItIntoThatGroup) {
    const std::int64_t first = Group(ItemKind::post, "一");
    const std::int64_t second = Group(ItemKind::post, "二");
    const std::int64_t moved = Item(ItemKind::post, "甲", first);
    Item(ItemKind::post, "乙", second);
    auto frame = Open(ItemKind::post);
    QTreeWidget* tree = Tree(*frame);
    // Expanding all gives "乙" a visible rectangle to aim at. Inside a collapsed group it would
    // have none.
    Action(*frame, "展开全部")->trigger();
    QTreeWidgetItem* node = Node(*frame, "甲");
    Select(*frame, node);

    std::unique_ptr<QMimeData> data(new QMimeData);
    // Qt item views accept a drag only when its data carries one of the model's MIME types. The
    // payload bytes themselves are arbitrary.
    data->setData(tree->model()->mimeTypes().value(0), QByteArray("x"));
    const QPointF at = tree->visualItemRect(Node(*frame, "乙")).center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    // Accepting the move event shows that the tree allows a drop onto an item, not only onto a
    // group.
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);

    EXPECT_EQ(node->parent(), Node(*frame, "二"));
    EXPECT_EQ(Texts(Node(*frame, "二")), (QStringList{"甲", "乙"}));
    EXPECT_EQ(Scalar("select g_id from rule_post where id=?", moved), second);
    EXPECT_EQ(frame->CurrentItemId(), moved);
}

// A group that holds items cannot be deleted. Deleting an item asks first and does nothing on
// "no". After a deletion the selection moves to the remaining sibling.
TEST_F(ItemEditorFrameTest, DeletingAsksFirstAndRefusesAGroupThatHoldsItems) {
    const std::int64_t group = Group(ItemKind::key, "组");
    Group(ItemKind::key, "空组");
    const std::int64_t first = Item(ItemKind::key, "甲", group);
    const std::int64_t second = Item(ItemKind::key, "乙", group);
    auto frame = Open(ItemKind::key);

    Select(*frame, Node(*frame, "组"));
    EXPECT_FALSE(Action(*frame, "删除")->isEnabled());

    Select(*frame, Node(*frame, "甲"));
    // With answer_yes false, the question is answered no, so the row must still exist afterwards.
    answer_yes = false;
    Action(*frame, "删除")->trigger();
    EXPECT_EQ(messages, std::vector<std::string>{"是否要删除？"});
    EXPECT_EQ(captions, std::vector<std::string>{"询问"});
    EXPECT_EQ(Scalar("select count(*) from rule_key where id=?", first), 1);

    answer_yes = true;
    Action(*frame, "删除")->trigger();
    EXPECT_EQ(Scalar("select count(*) from rule_key where id=?", first), 0);
    EXPECT_EQ(Tree(*frame)->selectedItems().value(0), Node(*frame, "乙"));
    EXPECT_EQ(frame->CurrentItemId(), second);

    Select(*frame, Node(*frame, "空组"));
    // answer_yes is still true from the earlier step, so the empty group is deleted after the same
    // question.
    Action(*frame, "删除")->trigger();
    EXPECT_EQ(GroupTexts(Tree(*frame)), QStringList{"组"});
}

// Each row gives the state the popup menu must show for one selection. Copy is shown only for an
// item, and export is enabled only for an item.
TEST_F(ItemEditorFrameTest, TheMenuFollowsTheNode) {
    const std::int64_t group = Group(ItemKind::cj, "组");
    Group(ItemKind::cj, "空组");
    Item(ItemKind::cj, "规则", group);
    auto frame = Open(ItemKind::cj);
    struct Case {
        const char* node;  // nullptr: none
        bool copy_shown, rename, remove, export_enabled;
    };
    const Case cases[] = {
        {"规则", true, true, true, true},
        {"组", false, true, false, false},
        {"空组", false, true, true, false},
        {nullptr, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The nullptr case clears the selection, so the menu is checked with no node selected.
        if (c.node) Select(*frame, Node(*frame, c.node));
        else Tree(*frame)->clearSelection();
        EXPECT_EQ(Action(*frame, "复制规则")->isVisible(), c.copy_shown) << (c.node ? c.node : "none");
        EXPECT_EQ(Action(*frame, "重命名")->isEnabled(), c.rename) << (c.node ? c.node : "none");
        EXPECT_EQ(Action(*frame, "删除")->isEnabled(), c.remove) << (c.node ? c.node : "none");
        EXPECT_EQ(Action(*frame, "导出...")->isEnabled(), c.export_enabled) << (c.node ? c.node : "none");
        // Import and add stay enabled in every case, whatever is selected.
        EXPECT_TRUE(Action(*frame, "导入...")->isEnabled());
        EXPECT_TRUE(Action(*frame, "添加规则")->isEnabled());
    }
    // The delete action carries Alt+Delete as its shortcut.
    EXPECT_EQ(Action(*frame, "删除")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Delete));
}

// Plan windows list no import or export entries. The three rule kinds add both at the end of the
// menu.
TEST_F(ItemEditorFrameTest, EachKindHasItsCaptionsTreeAndMenu) {
    const struct {
        ItemKind kind;
        const char* caption;
        const char* add_button;
        const char* add_action;
        const char* copy_action;
        bool rule_texts;
    } cases[] = {
        {ItemKind::plan, "方案设定", "新建方案", "添加方案", "复制方案", false},
        {ItemKind::cj, "采集配置", "新建规则", "添加规则", "复制规则", true},
        {ItemKind::key, "中间配置", "新建规则", "添加规则", "复制规则", true},
        {ItemKind::post, "发布配置", "新建规则", "添加规则", "复制规则", true},
    };
    for (const auto& c : cases) {
        // Each iteration opens a new frame, and the previous one is destroyed when the loop
        // variable goes out of scope.
        auto frame = Open(c.kind);
        EXPECT_EQ(frame->windowTitle(), c.caption);
        QTreeWidget* tree = Tree(*frame);
        EXPECT_EQ(tree->toolTip(), "点击鼠标右键显示操作菜单");
        EXPECT_EQ(frame->findChild<QPushButton*>("Btn_add")->text(), c.add_button);
        // A freshly opened frame has nothing to apply.
        EXPECT_FALSE(frame->findChild<QPushButton*>("Btn_apply")->isEnabled());
        QStringList menu;
        for (QAction* action : tree->actions()) menu << action->text();
        // The menu is read from tree->actions(), so the entries' order is checked as well as their
        // texts.
        QStringList expected{c.add_action, c.copy_action, "添加组", "展开全部", "折叠全部", "重命名", "删除"};
        if (c.rule_texts) expected << "导入..." << "导出...";
        EXPECT_EQ(menu, expected) << c.caption;
    }
}

TEST_F(ItemEditorFrameTest, TheCloseBoxWritesTheCurrentRow) {
    const std::int64_t item = Item(ItemKind::plan, "方案", Group(ItemKind::plan, "组"));
    db->Execute("update base set recplan=?", item);
    auto frame = Open(ItemKind::plan);
    // The unsaved value enables Apply. Closing must then write it rather than drop it.
    frame->SetField("prename", std::string("gw_"));
    EXPECT_TRUE(frame->findChild<QPushButton*>("Btn_apply")->isEnabled());
    // close() returning true means the close event was accepted.
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(Text("select prename from plan where id=?", item), "gw_");
}

TEST_F(ItemEditorFrameTest, NodesAreInPinyinOrder) {
    const std::int64_t group = Group(ItemKind::plan, "中");
    Group(ItemKind::plan, "阿");
    Group(ItemKind::plan, "波");
    // Items are inserted in non-sorted order, so the order shown must come from the frame's own
    // sorting.
    for (const char* name : {"张", "李", "安"}) Item(ItemKind::plan, name, group);
    auto frame = Open(ItemKind::plan);
    // The order is by pinyin: 阿 (a), 波 (bo), 中 (zhong), and for the items 安 (an), 李 (li), 张
    // (zhang).
    EXPECT_EQ(GroupTexts(Tree(*frame)), (QStringList{"阿", "波", "中"}));
    EXPECT_EQ(Texts(Node(*frame, "中")), (QStringList{"安", "李", "张"}));
}

}  // namespace
}  // namespace gw::ui
