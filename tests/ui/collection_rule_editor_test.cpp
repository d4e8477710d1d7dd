// The collection rule window through the object names of its controls: the tabs bound to their
// columns, the field checks, the item, page and cleaning group editors with their save checks,
// the login address, and the queues of the plans whose rule changed.
#include "ui/collection_rule_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "editor_fixture.h"
#include "rules/blocks.h"
#include "store/cleaning_pairs.h"
#include "ui/cleaning_group_editor.h"
#include "ui/collection_list_tab.h"
#include "ui/rule_text_editor.h"

namespace gw::ui {
namespace {

using store::ItemKind;

// Adds to EditorFixture a rule made as the tree makes it, helpers that play the loss of focus and
// typing, and readers of that rule's rule_c columns.
class CollectionRuleEditorTest : public EditorFixture {
protected:
    // A rule as the tree makes it (only its name and group), shown in the window.
    std::unique_ptr<CollectionRuleEditor> Open() {
        // Made only when a test has not set rule already; base.reccj is set to it before Load, so
        // the editor opens on this rule.
        if (rule == 0) rule = Item(ItemKind::cj, "规则", Group(ItemKind::cj, "组"));
        db->Execute("update base set reccj=?", rule);
        auto editor = std::make_unique<CollectionRuleEditor>(*db);
        EXPECT_TRUE(editor->Load());
        editor->show();
        return editor;
    }
    static void Leave(QWidget* field) {
        // Sent straight to the widget, so its checks on leaving the field run without the window
        // holding real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
    static void SetMemo(QWidget& window, const char* name, const QString& text) {
        Control<QPlainTextEdit>(window, name)->setPlainText(text);
    }
    // As if typed: the editor takes it as an edit.
    static void Retype(QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->textEdited(text);
    }
    static void Click(QWidget& window, const char* name) { Control<QPushButton>(window, name)->click(); }
    // Reads a column of this test's rule as text.
    std::string Column(const char* column) { return Text(std::string("select ") + column + " from rule_c where id=?", rule); }
    // Expects exactly one exact match and gives null otherwise.
    static QListWidgetItem* Entry(QWidget& window, const char* list, const QString& text) {
        const auto found = Control<QListWidget>(window, list)->findItems(text, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << list << " " << text.toStdString();
        return found.value(0, nullptr);
    }
    static void Choose(QWidget& window, const char* list, const QString& text) {
        Control<QListWidget>(window, list)->setCurrentItem(Entry(window, list, text));
    }

    std::int64_t rule = 0;
};

TEST_F(CollectionRuleEditorTest, EightTabsWhoseControlsWriteTheirColumns) {
    auto editor = Open();
    QStringList tabs;
    for (int i = 0; i < editor->Tabs()->count(); ++i) tabs << editor->Tabs()->tabText(i);
    EXPECT_EQ(tabs, QStringList({"基本设置", "列表设置", "数据项", "采集页", "数据分页", "文件下载", "数据整理", "登录设置"}));
    EXPECT_EQ(Control<QLabel>(*editor, "Lrulename")->text(), "规则");
    // Emitting the tree's nameEdited for the rule's node renames it, and the label follows before
    // any save.
    emit editor->Tree()->nameEdited(Node(*editor, "规则"), "新闻规则");
    EXPECT_EQ(Control<QLabel>(*editor, "Lrulename")->text(), "新闻规则");

    // The values written at Btn_apply show each control's column: RzDBCheckBox2 gives usegetpost
    // 1, 随机乱序 gives sort 2, an emptied dbgetnum gives getnum 10, and dbgetall gives getall 1.
    Control<QCheckBox>(*editor, "RzDBCheckBox2")->click();
    auto* sort = Control<QComboBox>(*editor, "dbsort");
    sort->setCurrentIndex(sort->findText("随机乱序"));
    emit sort->activated(sort->currentIndex());
    auto* count = Control<QLineEdit>(*editor, "dbgetnum");
    count->clear();
    emit count->editingFinished();
    auto* step = Control<QLineEdit>(*editor, "subpagestep");
    step->clear();
    // A fifteen-digit step is stored whole, beyond what 32 bits hold.
    Type(step, "999999999999999");
    SetMemo(*editor, "DBMemo4", "<a href=\"<%fileid%>\"><%title%></a>");
    auto* compose = Control<QLineEdit>(*editor, "dbedit4");
    compose->setText("  http://a/<%fileid%>\nsecond line");
    Leave(compose);
    // subpageflag and subpageflag2 exclude each other: checking one unchecks the other, and the
    // subpageflag column is 2 for subpageflag2 and 1 for subpageflag.
    Control<QCheckBox>(*editor, "subpageflag2")->click();
    EXPECT_FALSE(Control<QCheckBox>(*editor, "subpageflag")->isChecked());
    // The collection mode's controls are off while the logic mode is used.
    EXPECT_FALSE(Control<QPlainTextEdit>(*editor, "DBMRLpageurl")->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(*editor, "subpageflag")->isEnabled());
    // Taking every entry makes the count unused, so its field is disabled.
    Control<QCheckBox>(*editor, "dbgetall")->click();
    EXPECT_FALSE(count->isEnabled());
    SetMemo(*editor, "urlattr", "href\nsrc");
    Click(*editor, "Btn_apply");

    EXPECT_EQ(Scalar("select usegetpost from rule_c where id=?", rule), 1);
    EXPECT_EQ(Scalar("select sort from rule_c where id=?", rule), 2);
    EXPECT_EQ(Scalar("select getnum from rule_c where id=?", rule), 10);
    EXPECT_EQ(Scalar("select subpagestep from rule_c where id=?", rule), 999999999999999);
    EXPECT_EQ(Scalar("select subpageflag from rule_c where id=?", rule), 2);
    EXPECT_EQ(Scalar("select getall from rule_c where id=?", rule), 1);
    EXPECT_EQ(Column("RLlisttitle"), "<a href=\"<%fileid%>\"><%title%></a>");
    EXPECT_EQ(Column("Urlfile"), "http://a/<%fileid%>");
    // Lines of a memo are stored with CRLF ends.
    EXPECT_EQ(Column("urlattr"), "href\r\nsrc");

    Control<QCheckBox>(*editor, "subpageflag")->click();
    Click(*editor, "Btn_apply");
    EXPECT_EQ(Scalar("select subpageflag from rule_c where id=?", rule), 1);
    EXPECT_FALSE(Control<QCheckBox>(*editor, "subpageflag2")->isChecked());

    // Tags go in at the caret; a tag that may stand once is refused the second time.
    auto* area = Control<QPlainTextEdit>(*editor, "DBRLlist");
    // TB2 puts <%content%> at the caret; the second click finds it there already and inserts
    // nothing.
    Control<QToolButton>(*editor, "TB2")->click();
    Control<QToolButton>(*editor, "TB2")->click();
    EXPECT_EQ(messages.back(), "此标记已存在，不能重复插入");
    EXPECT_EQ(area->toPlainText(), "<%content%>");
    // <%title has no closing %>, so leaving the field reports the tags and selects the bad span,
    // <%title<%.
    SetMemo(*editor, "DBRLlist", "<%title<%content%>");
    Leave(area);
    EXPECT_EQ(messages.back(), "规则标记使用错误，请修改");
    EXPECT_EQ(area->textCursor().selectedText(), "<%title<%");

    Control<QCheckBox>(*editor, "subpageflag2")->click();
    auto* start = Control<QLineEdit>(*editor, "subpagestart");
    // A number that is not whole is refused when the field is left, and the field is set back to
    // 1.
    start->setText("1.5");
    Leave(start);
    EXPECT_EQ(messages.back(), "此处必须填写数字");
    EXPECT_EQ(start->text(), "1");
}

// Each case opens the rule afresh, fills the three lists, switches to 列表设置 and presses Btn_ok. A
// refused case shows one message, moves to the tab of the failing field and stays open; the last
// case, with a blank line between href and src, closes and stores the two names with CRLF.
TEST_F(CollectionRuleEditorTest, FieldChecksShowTheirTabAndMessageAndKeepTheWindowOpen) {
    const struct {
        const char* urlattr;
        bool down;
        const char* filedownsign;
        const char* filetype;
        const char* message;  // empty: the window closes
        const char* tab;
    } cases[] = {
        {"href", false, "", "jpg\n.png", "扩展名不能含有“. < > = [ ] / @ % | ' ` ”等符号", "文件下载"},
        {"  \n", false, "", "jpg", "HTMl网址标记属性名需要至少一个", "基本设置"},
        {"href\n href", false, "", "jpg", "属性名只能由英文字母、数字和下划线组成", "基本设置"},
        {"href", true, "", "jpg", "启用下载时，HTMl文件标记属性名需要至少一个", "文件下载"},
        {"href", true, "src\ndata src", "jpg", "属性名不能有空格", "文件下载"},
        {"href\n\nsrc", false, "", "jpg", "", ""},
    };
    for (const auto& c : cases) {
        auto editor = Open();
        SetMemo(*editor, "urlattr", c.urlattr);
        if (c.down) Control<QCheckBox>(*editor, "DBdown")->click();
        SetMemo(*editor, "filedownsign", c.filedownsign);
        SetMemo(*editor, "DBfiletype", c.filetype);
        editor->Tabs()->setCurrentIndex(1);
        messages.clear();
        Click(*editor, "Btn_ok");
        if (*c.message) {
            EXPECT_EQ(messages.size(), 1u) << c.urlattr;
            EXPECT_EQ(messages.back(), c.message) << c.urlattr;
            EXPECT_EQ(editor->Tabs()->tabText(editor->Tabs()->currentIndex()), c.tab) << c.message;
            EXPECT_TRUE(editor->isVisible()) << c.message;
        } else {
            EXPECT_TRUE(messages.empty()) << messages.front();
            EXPECT_FALSE(editor->isVisible());
            EXPECT_EQ(Column("urlattr"), "href\r\nsrc");
        }
    }
    // Only a filled, not enabled download list is no reason to refuse.
    auto editor = Open();
    // An emptied download list passes because DBdown is off.
    SetMemo(*editor, "filedownsign", "");
    Click(*editor, "Btn_ok");
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(CollectionRuleEditorTest, DataItemsWithTheirOptionsAndOldShortForms) {
    rule = Item(ItemKind::cj, "规则", Group(ItemKind::cj, "组"));
    // The rule is stored in blocks: each item's rule and options sit between <@name@> and
    // <@/name@>, and pagesitem lists the items of each page in the same form; 作者 has options but
    // no page.
    db->Execute("update rule_c set urlattr='href', zhengliname='组一\r\n组二', "
                "userparaname='缩略图\r\n标题\r\n正文\r\n文章网址\r\n作者', "
                "userpararule='<@作者@><span><%content%></span><@/作者@>', "
                "userparaflag='<@作者@>-1,0,-1,组二<@/作者@>', pagesname='正文页', "
                "pagesitem='<@正文页@>标题\r\n正文<@/正文页@>' where id=?",
                rule);
    auto editor = Open();
    auto* list = Control<QListWidget>(*editor, "userparalist");
    ASSERT_EQ(list->count(), 5);
    Choose(*editor, "userparalist", "作者");
    // Four fields: the first three and the group as stored, every later option off.
    EXPECT_TRUE(Control<QCheckBox>(*editor, "itemglobal")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(*editor, "itemisurl")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(*editor, "itemdown")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(*editor, "itemtrim")->isChecked());
    EXPECT_EQ(Control<QComboBox>(*editor, "itemglz")->currentText(), "组二");
    EXPECT_TRUE(Control<QLineEdit>(*editor, "itemextname")->isEnabled());
    // Checking "包含文件" takes "作为文件网址" away.
    Control<QCheckBox>(*editor, "itemdown")->click();
    EXPECT_FALSE(Control<QCheckBox>(*editor, "itemisurl")->isChecked());
    EXPECT_FALSE(Control<QLineEdit>(*editor, "itemextname")->isEnabled());
    Control<QCheckBox>(*editor, "itemtrim")->click();
    Click(*editor, "Btn_saveitem");
    // Saving writes the options in their long form of ten fields, with the group 组二 still the
    // fourth.
    EXPECT_EQ(rules::ExtractBlock("作者", Column("userparaflag")), "-1,-1,0,组二,0, ,0,-1,0,0");
    // No page takes the item: it is stored, and the page tab offers it.
    EXPECT_EQ(messages.back(), "“作者”尚未关联采集页，请前往设置");
    EXPECT_EQ(editor->Tabs()->tabText(editor->Tabs()->currentIndex()), "采集页");
    EXPECT_EQ(Control<QListWidget>(*editor, "Litems")->currentItem()->text(), "作者");

    // Built-in items keep their names; some options do not apply to them.
    Choose(*editor, "userparalist", "标题");
    EXPECT_FALSE(Control<QLineEdit>(*editor, "itemname")->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(*editor, "itemnull")->isEnabled());
    Choose(*editor, "userparalist", "文章网址");
    EXPECT_FALSE(Control<QPlainTextEdit>(*editor, "itemrule")->isEnabled());

    // Save checks: each shows its message and writes nothing.
    const std::string flags_before = Column("userparaflag");
    const std::string rules_before = Column("userpararule");
    Choose(*editor, "userparalist", "作者");
    auto* name = Control<QLineEdit>(*editor, "itemname");
    const struct {
        const char* name;
        const char* rule;
        const char* message;
    } refusals[] = {
        {"  ", "<%content%>", "采集项名称不能为空"},
        {"正文", "<%content%>", "采集项名称重复，请修改"},
        {"作者", "<span><%content<%var%>", "数据项采集规则标记使用错误，请修改"},
    };
    for (const auto& r : refusals) {
        name->setText(r.name);
        SetMemo(*editor, "itemrule", r.rule);
        Click(*editor, "Btn_saveitem");
        EXPECT_EQ(messages.back(), r.message);
        EXPECT_EQ(Column("userparaflag"), flags_before) << r.message;
        EXPECT_EQ(Column("userpararule"), rules_before) << r.message;
    }
    // A forbidden character is refused as it is typed and the field is left empty.
    Type(name, "<");
    EXPECT_EQ(messages.back(), "名称不能含有“< > [ ] = / @ % ' ”等符号");
    EXPECT_TRUE(name->text().isEmpty());

    // Renaming moves the blocks; the page that listed the old name still does.
    Choose(*editor, "userparalist", "作者");
    name->setText("来源");
    SetMemo(*editor, "itemrule", "<em><%content%></em>");
    Click(*editor, "Btn_saveitem");
    EXPECT_EQ(rules::ExtractBlock("来源", Column("userpararule")), "<em><%content%></em>");
    EXPECT_EQ(rules::ExtractBlock("作者", Column("userpararule")), "");
    // The renamed item keeps its place, fifth in userparaname.
    EXPECT_EQ(Column("userparaname"), "缩略图\r\n标题\r\n正文\r\n文章网址\r\n来源");

    // Ticked entries go from the end up; built-in ones stay.
    Entry(*editor, "userparalist", "来源")->setCheckState(Qt::Checked);
    Entry(*editor, "userparalist", "标题")->setCheckState(Qt::Checked);
    // Only 来源 goes; 标题 is ticked but built in, so it stays.
    Click(*editor, "Btn_delitem");
    EXPECT_EQ(Column("userparaname"), "缩略图\r\n标题\r\n正文\r\n文章网址");
    EXPECT_EQ(rules::ExtractBlock("来源", Column("userparaflag")), "");
    Entry(*editor, "userparalist", "标题")->setCheckState(Qt::Checked);
    // With only a built-in item ticked nothing is deleted and the message names the items that
    // cannot be.
    Click(*editor, "Btn_delitem");
    EXPECT_EQ(messages.back(), "没有勾选要删除的采集项；缩略图、标题、正文、文章网址等项不能删除");

    // A new entry exists only in the list until its first save.
    Click(*editor, "Btn_additem");
    // After the delete the list holds the four built-in items; two clicks leave five, so the
    // unsaved entry is made once and named 数据项1.
    Click(*editor, "Btn_additem");
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(list->currentItem()->text(), "数据项1");
}

// A new rule has no pages; the first page is stored as soon as items are taken, before any
// Btn_savepage.
TEST_F(CollectionRuleEditorTest, PagesAreNamedWithinTwentyBytesAndDeletedFromTheLast) {
    auto editor = Open();
    editor->Tabs()->setCurrentIndex(3);
    auto* pages = Control<QListWidget>(*editor, "Lpages");
    EXPECT_EQ(pages->count(), 0);
    Click(*editor, "Btn_addpage");
    auto* name = Control<QLineEdit>(*editor, "pagesname");
    Retype(name, "正文页");
    Choose(*editor, "Litems", "标题");
    Control<QToolButton>(*editor, "Btn_takeitem")->click();
    Choose(*editor, "Litems", "正文");
    Control<QToolButton>(*editor, "Btn_takeitem")->click();
    EXPECT_EQ(Column("pagesname"), "正文页");
    EXPECT_EQ(rules::ExtractBlock("正文页", Column("pagesitem")), "标题\r\n正文");

    // The only page cannot be deleted.
    Click(*editor, "Btn_delpage");
    EXPECT_EQ(messages.back(), "不能删除唯一的页面");
    Click(*editor, "Btn_addpage");
    const struct {
        const char* name;
        const char* message;
    } refusals[] = {
        {" ", "页面名称不能为空"},
        {"一二三四五六七八九十a", "页面名称不能超过20字节"},
        {"正文页", "页面名称重复，请修改"},
    };
    // Each refusal leaves pagesname as it was. The length counts bytes of an encoding where each
    // of these characters takes two: ten of them and "a" make 21 bytes and are refused, ten alone
    // make 20 and are saved.
    for (const auto& r : refusals) {
        Retype(name, r.name);
        Click(*editor, "Btn_savepage");
        EXPECT_EQ(messages.back(), r.message);
        EXPECT_EQ(Column("pagesname"), "正文页") << r.message;
    }
    Retype(name, "一二三四五六七八九十");  // twenty bytes
    SetMemo(*editor, "pagesrule", "<a href=\"<%fileid%>\">");
    Click(*editor, "Btn_savepage");
    EXPECT_EQ(Column("pagesname"), "正文页\r\n一二三四五六七八九十");

    // Only the last page can be deleted.
    Choose(*editor, "Lpages", "正文页");
    EXPECT_FALSE(Control<QPushButton>(*editor, "Btn_delpage")->isEnabled());
    Choose(*editor, "Lpages", "一二三四五六七八九十");
    Click(*editor, "Btn_delpage");
    EXPECT_EQ(Column("pagesname"), "正文页");
    // The page left keeps its rule block, here empty.
    EXPECT_EQ(Column("pagesrule"), "<@正文页@><@/正文页@>");
}

TEST_F(CollectionRuleEditorTest, CleaningGroupsWithPresetsAndTheirSaveChecks) {
    auto editor = Open();
    editor->Tabs()->setCurrentIndex(6);
    auto* groups = editor->findChild<CleaningGroupEditor*>();
    ASSERT_NE(groups, nullptr);
    // Copying with no group chosen is refused.
    Click(*editor, "Btn_zl_copy");
    EXPECT_EQ(messages.back(), "没有选择要复制的整理组");
    Click(*editor, "Btn_zl_add");
    auto* name = Control<QLineEdit>(*editor, "zlname");
    Retype(name, "去广告");
    // Each preset adds its rows; 过滤层标记 brings two, the opening and the closing div, which with the
    // iframe row makes three.
    groups->AddPreset("过滤Iframe");
    groups->AddPreset("过滤层标记");
    auto* grid = Control<QTableWidget>(*editor, "zlitems");
    ASSERT_EQ(grid->rowCount(), 3);
    Click(*editor, "Btn_zl_save");
    EXPECT_EQ(Column("zhengliname"), "去广告");
    EXPECT_EQ(store::ReadCleaningGroup(Column("zhengliitem"), "去广告"),
              (std::vector<store::CleaningPair>{{"<iframe<%var%></iframe>", ""}, {"<div<%var%>>", ""}, {"</div>", ""}}));

    // A row without a search text is refused, naming the row; nothing is written.
    const std::string stored = Column("zhengliitem");
    Click(*editor, "Btn_zl_addrule");
    // A cell edit is checked at once against the row's empty search text; the message counts from
    // 1, so row index 3 is rule 4.
    grid->item(3, 1)->setText("x");
    EXPECT_EQ(messages.back(), "原文代码不能为空，请修改第4条替换规则");
    EXPECT_EQ(Column("zhengliitem"), stored);
    // A duplicate row is stored once; a line break in a search text stays.
    grid->item(3, 0)->setText("</div>");
    grid->item(3, 1)->setText("");
    Click(*editor, "Btn_zl_addrule");
    grid->item(4, 0)->setText("a\nb");
    EXPECT_EQ(store::ReadCleaningGroup(Column("zhengliitem"), "去广告").size(), 4u);
    EXPECT_EQ(store::ReadCleaningGroup(Column("zhengliitem"), "去广告").back().search, "a\r\nb");

    Retype(name, " ");
    Click(*editor, "Btn_zl_save");
    EXPECT_EQ(messages.back(), "整理组名称不能为空");
    // A comma would split the group's name in the item options.
    Retype(name, "去,广告");
    EXPECT_EQ(messages.back(), "名称不能含有“< > [ ] = / @ % ' , ”等符号");
    EXPECT_TRUE(name->text().isEmpty());
    Retype(name, "去广告");
    // After the save the group being edited counts as chosen, so both clicks copy it; a name
    // already taken gets a number, 复制于去广告 and then 复制于去广告1.
    Click(*editor, "Btn_zl_copy");
    Choose(*editor, "Lzlnames", "去广告");
    Click(*editor, "Btn_zl_copy");
    EXPECT_EQ(Column("zhengliname"), "去广告\r\n复制于去广告\r\n复制于去广告1");
    EXPECT_EQ(store::ReadCleaningGroup(Column("zhengliitem"), "复制于去广告1").size(), 4u);
    Retype(name, "复制于去广告");
    Click(*editor, "Btn_zl_save");
    EXPECT_EQ(messages.back(), "整理组名称重复，请修改");
    Choose(*editor, "Lzlnames", "复制于去广告");
    // Deleting a group brings the one after it into the name field.
    Click(*editor, "Btn_zl_delete");
    EXPECT_EQ(Column("zhengliname"), "去广告\r\n复制于去广告1");
    EXPECT_EQ(Control<QLineEdit>(*editor, "zlname")->text(), "复制于去广告1");
}

TEST_F(CollectionRuleEditorTest, AChangedRuleEmptiesOnlyTheQueuesOfItsOwnPlans) {
    rule = Item(ItemKind::cj, "规则", Group(ItemKind::cj, "组"));
    const std::int64_t other_rule = Item(ItemKind::cj, "别的规则", Group(ItemKind::cj, "组2"));
    // Stored with a blank line, which the field checks tidy away: no change of the rule.
    db->Execute("update rule_c set urlattr='href\r\n\r\n'");
    const std::int64_t plans = Group(ItemKind::plan, "方案组");
    const std::int64_t mine = Item(ItemKind::plan, "用本规则", plans);
    const std::int64_t theirs = Item(ItemKind::plan, "用别的规则", plans);
    db->Execute("update plan set rulecj=? where id=?", rule, mine);
    db->Execute("update plan set rulecj=? where id=?", other_rule, theirs);
    // Each plan gets one unpublished and one published article.
    for (const std::int64_t plan : {mine, theirs}) {
        for (const int posted : {0, 1}) {
            db->Execute("insert into list (planid, title, link, postflag) values (?, 't', 'http://a/', ?)", plan,
                        posted);
        }
    }
    const auto queued = [this](std::int64_t plan) {
        return Scalar("select count(*) from list where planid=?", plan);
    };
    {
        // A check box of the fetching is no change of what is collected.
        auto editor = Open();
        Control<QCheckBox>(*editor, "Compresspage")->click();
        Click(*editor, "Btn_ok");
        EXPECT_FALSE(editor->isVisible());
        // The blank lines are tidied on save, yet the queue keeps both articles: tidying alone
        // changes nothing collected.
        EXPECT_EQ(Column("urlattr"), "href");
        EXPECT_EQ(queued(mine), 2);
    }
    auto editor = Open();
    // A new list title rule changes what is collected, so the queue of the rule's own plan is
    // emptied and the other rule's plan keeps both articles.
    SetMemo(*editor, "DBMemo4", "<a href=\"<%fileid%>\">");
    Click(*editor, "Btn_ok");
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(queued(mine), 1);  // the published article stays
    EXPECT_EQ(Scalar("select count(*) from list where planid=? and postflag=1", mine), 1);
    EXPECT_EQ(queued(theirs), 2);
}

TEST_F(CollectionRuleEditorTest, TheLoginAddressOpensTheBrowserAndTheStepTestsSayTheyAreNotThereYet) {
    rule = Item(ItemKind::cj, "规则", Group(ItemKind::cj, "组"));
    db->Execute("update rule_c set urlattr='href', URLlogin='http:/', "
                "Urllist='http://127.0.0.1/list_<%s=loop,1,9,1,3%>.html\r\nhttp://127.0.0.1/b' where id=?",
                rule);
    auto editor = Open();
    auto* address = Control<QLineEdit>(*editor, "DBURLlogin");
    // A short address gives way to the first list address, expanded; the list stays.
    EXPECT_EQ(address->text(), "http://127.0.0.1/list_3.html");
    address->setText("http://");
    Click(*editor, "Btn_login");
    EXPECT_EQ(messages.back(), "请填写正确登录网址");
    address->setText("http://127.0.0.1:1/login");
#ifdef GW_WITH_WEBENGINE
    // The browser window opens on the login address; cancelled, it leaves the rule's cookies alone.
    QString opened_on;
    // The browser runs modally inside the click, so a timer reads its address field and cancels
    // it.
    QTimer::singleShot(100, [&opened_on] {
        QWidget* browser = QApplication::activeModalWidget();
        if (browser == nullptr || browser->objectName() != "TFrm_webview") return;
        opened_on = browser->findChild<QLineEdit*>("Eurl")->text();
        browser->findChild<QPushButton*>("Btn_cancel")->click();
    });
    Click(*editor, "Btn_login");
    EXPECT_EQ(opened_on, "http://127.0.0.1:1/login");
#endif
    // The rule's cookies stay empty with or without the embedded browser.
    EXPECT_TRUE(Control<QPlainTextEdit>(*editor, "lgcookies")->toPlainText().isEmpty());
    // Every help icon shows its title in the one help window.
    for (const char* title : {"帮助：采集配置-登陆设置", "帮助：数据整理"}) {
        // Each icon carries its title in the helpTitle property; the help window is found among
        // the top-level widgets by its object name.
        for (QToolButton* icon : editor->findChildren<QToolButton*>())
            if (icon->property("helpTitle").toString() == title) icon->click();
        QWidget* help = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frm_help" && top->isVisible()) help = top;
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->windowTitle(), "Help");
        EXPECT_EQ(Control<QLabel>(*help, "helptitle")->text(), title);
    }
    // Every step test is built (each has its own tests): without a group the cleaning test refuses.
    Click(*editor, "Btn_test_zl");
    EXPECT_EQ(messages.back(), "请选择整理组");
    // On ok the login address shown at opening is written, while Urllist keeps its loop tag.
    Click(*editor, "Btn_ok");
    EXPECT_EQ(Column("URLlogin"), "http://127.0.0.1/list_3.html");
    EXPECT_EQ(Column("Urllist"), "http://127.0.0.1/list_<%s=loop,1,9,1,3%>.html\r\nhttp://127.0.0.1/b");
}

TEST_F(CollectionRuleEditorTest, OkRefusesPagesThatDoNotLeadToTheirItems) {
    rule = Item(ItemKind::cj, "规则", Group(ItemKind::cj, "组"));
    // The first page takes nothing and leads nowhere.
    db->Execute("update rule_c set urlattr='href', pagesname='甲\r\n乙', pagesitem='<@乙@>标题<@/乙@>' where id=?",
                rule);
    auto editor = Open();
    // 甲 takes no items and has no rule, so ok refuses and shows the page tab; once 甲 has a link
    // rule, ok closes the window.
    Click(*editor, "Btn_ok");
    EXPECT_EQ(messages.back(), "采集页尚未设置或设置错误");
    EXPECT_EQ(editor->Tabs()->tabText(editor->Tabs()->currentIndex()), "采集页");
    EXPECT_TRUE(editor->isVisible());
    Choose(*editor, "Lpages", "甲");
    SetMemo(*editor, "pagesrule", "<a href=\"<%fileid%>\">");
    Click(*editor, "Btn_savepage");
    Click(*editor, "Btn_ok");
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(CollectionRuleEditorTest, TheAutomaticListEditorPreviewsAndAppendsItsAddress) {
    RuleTextEditor dialog(RuleEditorMode::list_address, {});
    // Preview expands the loop tag one address per line, here list_1 to list_3.
    dialog.SetText("http://127.0.0.1/list_<%s=loop,1,3,1,1%>.html");
    EXPECT_EQ(dialog.Preview().split('\n'), QStringList({"http://127.0.0.1/list_1.html", "http://127.0.0.1/list_2.html",
                                                         "http://127.0.0.1/list_3.html"}));
    dialog.SetText("http://a/<%l=loop,1,2,1,1%><%l=loop,1,2,1,1%>");
    dialog.show();
    // Two of the same loop tag are refused on accept, and the dialog stays open.
    dialog.accept();
    EXPECT_EQ(messages.back(), "标记使用错误，不能重复使用子循环");
    EXPECT_TRUE(dialog.isVisible());

    auto editor = Open();
    SetMemo(*editor, "DBMUrllist", "http://127.0.0.1/a.html\n");
    // The address goes on its own line after the existing text, without a blank line for the
    // newline already there, and Urllist stores the lines with CRLF.
    editor->findChild<CollectionListTab*>()->AppendListAddress("http://127.0.0.1/list_<%s=loop,1,3,1,1%>.html");
    Click(*editor, "Btn_apply");
    EXPECT_EQ(Column("Urllist"), "http://127.0.0.1/a.html\r\nhttp://127.0.0.1/list_<%s=loop,1,3,1,1%>.html");
}

// The "..." of a cleaning cell and "添加自动列表" open the rule text editor in the cell's mode.
TEST_F(CollectionRuleEditorTest, CleaningCellsAndTheAutomaticListOpenTheRuleTextEditor) {
    auto editor = Open();
    std::vector<RuleEditorMode> modes;
    // Arms a zero-time timer for the next modal RuleTextEditor, which records its mode, takes the
    // text and presses ok; it has to be armed before the click, because the click waits in the
    // modal loop.
    const auto answer = [&modes](const QString& text) {
        QTimer::singleShot(0, [&modes, text] {
            auto* window = qobject_cast<RuleTextEditor*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            modes.push_back(window->Mode());
            window->SetText(text);
            window->findChild<QPushButton*>("Btn_ok")->click();
        });
    };
    editor->Tabs()->setCurrentIndex(6);
    Click(*editor, "Btn_zl_add");
    Retype(Control<QLineEdit>(*editor, "zlname"), "组");
    Click(*editor, "Btn_zl_addrule");
    auto* grid = Control<QTableWidget>(*editor, "zlitems");
    for (int column : {0, 1}) {
        grid->setCurrentCell(0, column);
        // Column 0 holds the search text and column 1 the replacement, which open the
        // cleaning_find and cleaning_replacement modes.
        answer(column == 0 ? "<%var%>广告" : "<[标题]>");
        Control<QToolButton>(*editor, "Btn_zl_cell")->click();
    }
    EXPECT_EQ(grid->item(0, 0)->text(), "<%var%>广告");
    EXPECT_EQ(grid->item(0, 1)->text(), "<[标题]>");

    editor->Tabs()->setCurrentIndex(1);
    SetMemo(*editor, "DBMUrllist", "http://127.0.0.1/a.html");
    // The spaces around the answered address are trimmed before it is added on its own line.
    answer(" http://127.0.0.1/l_<%s=loop,1,3,1,1%>.html ");
    Click(*editor, "Btn_autolist");
    EXPECT_EQ(modes, (std::vector<RuleEditorMode>{RuleEditorMode::cleaning_find, RuleEditorMode::cleaning_replacement,
                                                  RuleEditorMode::list_address}));
    EXPECT_EQ(Control<QPlainTextEdit>(*editor, "DBMUrllist")->toPlainText(),
              "http://127.0.0.1/a.html\nhttp://127.0.0.1/l_<%s=loop,1,3,1,1%>.html");
}

}  // namespace
}  // namespace gw::ui
