// The publish rule window through the object names of its controls: the parameter grid keeps an
// edit still open in a cell when OK or Apply is pressed, refuses the rows the engine could not
// publish with the window's messages, keeps the grid's order; the name fields, the reply and web
// publishing switches, the FTP host, the platform's language list, the cookie button, the number
// ranges, and passwords shown only while "显示" is held.
#include "ui/publish_rule_editor.h"

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QTextCursor>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>

#include "editor_fixture.h"
#include "ui/parameter_value_editor.h"
#include "ui/publish_parameter_grid.h"

namespace gw::ui {
namespace {

using store::ItemKind;

// Every test starts with one publish rule in one group, remembered in base.recpost so that the
// window opens on it.
class PublishRuleEditorTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        rule = Item(ItemKind::post, "规则", Group(ItemKind::post, "组"));
        db->Execute("update base set recpost=?", rule);
    }
    // The assignments are spliced into the update text, and only the rule id is bound.
    void Rule(const std::string& assignments) { db->Execute("update rule_post set " + assignments + " where id=?", rule); }
    std::unique_ptr<PublishRuleEditor> Open() {
        auto editor = std::make_unique<PublishRuleEditor>(*db);
        EXPECT_TRUE(editor->Load());
        editor->show();
        return editor;
    }
    // coalesce turns NULL into an empty string, so an unset column compares equal to "".
    std::string Column(const std::string& column) {
        return Text("select coalesce(" + column + ", '') from rule_post where id=?", rule);
    }
    static QTableWidget* Grid(PublishRuleEditor& editor) { return Control<QTableWidget>(editor, "paralist"); }
    // Opens the cell's editor and types into it, leaving it open as a user who goes straight to a button does.
    static void TypeIntoCell(QTableWidget* grid, int row, int column, const QString& text) {
        // Making the cell current and calling editItem opens the delegate's line edit, just as a
        // double click would.
        grid->setCurrentCell(row, column);
        grid->editItem(grid->item(row, column));
        // Editors closed before are hidden and deleted later; the open one is not hidden.
        QLineEdit* field = nullptr;
        for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>())
            if (!editor->isHidden()) field = editor;
        ASSERT_NE(field, nullptr);
        // Selecting all first makes the typed text replace the cell's old value.
        field->selectAll();
        Type(field, text);
        ASSERT_EQ(grid->item(row, column)->text().contains(text), false) << "the edit is still open";
    }
    // A name field typed into and left.
    static void Leave(QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->textEdited(text);
        emit field->editingFinished();
    }

    // The rule id is set in SetUp.
    std::int64_t rule = 0;
};

// An edit left open in a cell is committed by OK, by Apply and by closing the window, and dropped
// by Cancel. Renaming a parameter in column 0 renames both of its tags in paralistvalue.
TEST_F(PublishRuleEditorTest, AnEditStillOpenInTheGridIsKeptByOkApplyAndClosing) {
    // paralist holds one name per line. paralistvalue holds one <@name@>value<@/name@> block per
    // line, with lines ending in \r\n.
    Rule("ptitle='title', paralist='title\r\n', paralistvalue='<@title@><[标题]><@/title@>\r\n'");
    {
        auto editor = Open();
        TypeIntoCell(Grid(*editor), 0, 1, "<[标题]>-OK");
        Control<QPushButton>(*editor, "Btn_ok")->click();
        EXPECT_FALSE(editor->isVisible());
    }
    EXPECT_EQ(Column("paralistvalue"), "<@title@><[标题]>-OK<@/title@>\r\n");
    {
        auto editor = Open();
        TypeIntoCell(Grid(*editor), 0, 1, "<[标题]>-Apply");
        Control<QPushButton>(*editor, "Btn_apply")->click();
        EXPECT_EQ(Column("paralistvalue"), "<@title@><[标题]>-Apply<@/title@>\r\n");
        TypeIntoCell(Grid(*editor), 0, 0, "headline");
        // Closing commits the open edit to the name column, as the paralist check after the block
        // shows.
        editor->close();
    }
    EXPECT_EQ(Column("paralist"), "headline\r\n");
    {
        // Cancel keeps nothing.
        auto editor = Open();
        TypeIntoCell(Grid(*editor), 0, 1, "dropped");
        Control<QPushButton>(*editor, "Btn_cancel")->click();
    }
    // The name change made before closing shows in the tags, and the "dropped" value is absent.
    EXPECT_EQ(Column("paralistvalue"), "<@headline@><[标题]>-Apply<@/headline@>\r\n");
    EXPECT_TRUE(messages.empty());
}

// Choosing another rule stores the grid's unsaved rows to the rule being left, and the new rule
// shows no rows. Rows that fail the checks are not stored.
TEST_F(PublishRuleEditorTest, UnsavedRowsGoWithTheirRuleWhenAnotherRuleIsChosen) {
    Rule("ptitle='title', paralistvalue='<@title@><[标题]><@/title@>'");
    const std::int64_t other = Item(ItemKind::post, "另一个", Scalar("select g_id from rule_post where id=?", rule));
    auto editor = Open();
    // Setting the item's text directly changes the cell without opening an editor.
    Grid(*editor)->item(0, 1)->setText("<[标题]>!");
    Select(*editor, Node(*editor, "另一个"));
    ASSERT_EQ(editor->CurrentItemId(), other);
    // The stored row gains a trailing \r\n even though the original value had none.
    EXPECT_EQ(Column("paralistvalue"), "<@title@><[标题]>!<@/title@>\r\n");
    EXPECT_EQ(Grid(*editor)->rowCount(), 0);

    // Rows the checks refuse are not stored, and the user is told why.
    Select(*editor, Node(*editor, "规则"));
    Grid(*editor)->item(0, 1)->setText(" ");
    Select(*editor, Node(*editor, "另一个"));
    ASSERT_EQ(messages.size(), 1u);
    // The item number in the message is 1-based: row 0 is reported as item 1.
    EXPECT_EQ(messages[0], "参数标题的取值不能为空，请修改第1项");
    EXPECT_EQ(Column("paralistvalue"), "<@title@><[标题]>!<@/title@>\r\n");

    // A rule deleted with unsaved rows takes them along, without a word.
    Select(*editor, Node(*editor, "规则"));
    Grid(*editor)->item(0, 1)->setText(" ");
    messages.clear();
    // Deleting the rule posts only the delete question, with no message about its blank row.
    Action(*editor, "删除")->trigger();
    EXPECT_EQ(messages, std::vector<std::string>{"是否要删除？"});
    EXPECT_EQ(Scalar("select count(*) from rule_post where id=?", rule), 0);
}

// Parameters named after the rule's user, password or file fields cannot be set in the grid. The
// title, body and source fields need a value, and every name must be non-blank. Each message names
// the first refused row, and focus moves to the cell at fault: column 0 for a name, column 1 for a
// value.
TEST_F(PublishRuleEditorTest, RowsThePublisherCannotUseAreRefusedWithTheirMessage) {
    Rule("ptitle='title', pcontent='body', puser='user', ppsw='pass', psurl='from', pfiles='files'");
    const struct {
        const char* rows;
        const char* message;
        int row;
        int column;
        bool blank_second_name = false;
    } cases[] = {
        {"<@a@>1<@/a@><@b@>2<@/b@>", "发布项参数名不能为空，请修改第2项", 1, 0, true},
        {"<@user@>x<@/user@>", "用户参数不能在此设置，请修改第1项", 0, 0},
        {"<@a@>1<@/a@><@pass@>x<@/pass@>", "密码参数不能在此设置，请修改第2项", 1, 0},
        {"<@files@>x<@/files@>", "文件列表参数不能在此设置，请修改第1项", 0, 0},
        {"<@title@> <@/title@>", "参数标题的取值不能为空，请修改第1项", 0, 1},
        {"<@a@>1<@/a@><@body@><@/body@>", "参数正文的取值不能为空，请修改第2项", 1, 1},
        {"<@from@><@/from@>", "参数文章网址的取值不能为空，请修改第1项", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // paralist is set to "unchanged" so that any write to it would show up.
        Rule(std::string("paralistvalue='") + c.rows + "', paralist='unchanged'");
        messages.clear();
        auto editor = Open();
        // Any change of a cell makes the grid wait to be saved.
        QTableWidget* grid = Grid(*editor);
        // Appending a space counts as a change. In the title case the value stays blank: " "
        // becomes "  ".
        grid->item(0, 1)->setText(grid->item(0, 1)->text() + " ");
        if (c.blank_second_name) grid->item(1, 0)->setText(" ");
        Control<QPushButton>(*editor, "Btn_para_save")->click();
        // Only one message is posted, for the first refused row alone.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(grid->currentRow(), c.row);
        EXPECT_EQ(grid->currentColumn(), c.column);
        EXPECT_EQ(Column("paralist"), "unchanged");
        // OK does not close the window over rows it could not store.
        Control<QPushButton>(*editor, "Btn_ok")->click();
        EXPECT_TRUE(editor->isVisible());
        // Cancel closes the window over the refused rows, and the next case opens a fresh one.
        Control<QPushButton>(*editor, "Btn_cancel")->click();
    }
    // The title parameter with a value is stored.
    Rule("paralistvalue='<@title@><[标题]><@/title@>'");
    messages.clear();
    auto editor = Open();
    Grid(*editor)->item(0, 1)->setText("<[标题]>!");
    Control<QPushButton>(*editor, "Btn_para_save")->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Column("paralistvalue"), "<@title@><[标题]>!<@/title@>\r\n");
    // After storing, the save button goes back to disabled.
    EXPECT_FALSE(Control<QPushButton>(*editor, "Btn_para_save")->isEnabled());
}

TEST_F(PublishRuleEditorTest, TheGridsOrderIsTheStoredOrderAndBadNamesAreEmptied) {
    Rule("paralistvalue='<@a@>1<@/a@>\r\n<@b@>2<@/b@>\r\n<@c@>3<@/c@>'");
    auto editor = Open();
    QTableWidget* grid = Grid(*editor);
    // Right after opening, nothing has changed and no row is current, so save and delete are both
    // disabled.
    EXPECT_FALSE(Control<QPushButton>(*editor, "Btn_para_save")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(*editor, "Btn_para_del")->isEnabled());
    grid->setCurrentCell(2, 0);
    // Starting from a, b, c, moving c up gives a, c, b. Moving a down then gives c, a, b, which is
    // the order stored below.
    Control<QPushButton>(*editor, "Btn_para_up")->click();
    grid->setCurrentCell(0, 0);
    Control<QPushButton>(*editor, "Btn_para_down")->click();
    Control<QPushButton>(*editor, "Btn_para_add")->click();
    EXPECT_EQ(grid->rowCount(), 4);
    // The comma is one of the refused characters. The cell is emptied and the message is posted.
    grid->item(3, 0)->setText("d,e");
    EXPECT_EQ(messages.back(), "参数名不能含有“% < > = / \\ ' ,”等符号");
    EXPECT_EQ(grid->item(3, 0)->text(), "");
    grid->item(3, 0)->setText("d");
    grid->item(3, 1)->setText("4");
    Control<QPushButton>(*editor, "Btn_para_save")->click();
    // Each name is stored in grid order and followed by \r\n.
    EXPECT_EQ(Column("paralist"), "c\r\na\r\nb\r\nd\r\n");
    EXPECT_EQ(Column("paralistvalue"), "<@c@>3<@/c@>\r\n<@a@>1<@/a@>\r\n<@b@>2<@/b@>\r\n<@d@>4<@/d@>\r\n");
    grid->setCurrentCell(0, 0);
    Control<QPushButton>(*editor, "Btn_para_del")->click();
    // Apply also stores the grid after a row is deleted, so the removal of c is written.
    Control<QPushButton>(*editor, "Btn_apply")->click();
    EXPECT_EQ(Column("paralist"), "a\r\nb\r\nd\r\n");
}

// An apostrophe in any name field posts one message and empties the field. A valid name afterwards
// posts nothing more, and Apply stores it.
TEST_F(PublishRuleEditorTest, NameFieldsRefuseTheCharactersOfTheFormAndTheBlocks) {
    auto editor = Open();
    for (const char* name : {"ptitle", "pcontent", "puser", "ppsw", "psurl", "pfiles", "replyfield"}) {
        SCOPED_TRACE(name);
        messages.clear();
        auto* field = Control<QLineEdit>(*editor, name);
        Leave(field, "a'b");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "名称不能含有“< > = / @ % ' ”等符号");
        EXPECT_EQ(field->text(), "");
        Leave(field, "title");
        // The message count stays at one, so the valid name was accepted silently.
        EXPECT_EQ(messages.size(), 1u);
    }
    Control<QPushButton>(*editor, "Btn_apply")->click();
    EXPECT_EQ(Column("ptitle"), "title");
    EXPECT_EQ(Column("replyfield"), "title");
}

// Ticking either reply or web publishing unticks the other. It also enables the fields that belong
// to the ticked mode and disables the rest.
TEST_F(PublishRuleEditorTest, ReplyAndWebPublishingExcludeEachOther) {
    Rule("isreply=1, isloginpost=0");
    auto editor = Open();
    auto* reply = Control<QCheckBox>(*editor, "isreply");
    auto* web = Control<QCheckBox>(*editor, "isloginpost");
    EXPECT_TRUE(Control<QLineEdit>(*editor, "URLreply")->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(*editor, "postaddurl")->isEnabled());
    web->click();
    EXPECT_FALSE(reply->isChecked());
    EXPECT_FALSE(Control<QLineEdit>(*editor, "URLreply")->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(*editor, "postaddurl")->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(*editor, "postreferer")->isEnabled());
    Control<QPushButton>(*editor, "Btn_apply")->click();
    EXPECT_EQ(Column("isreply"), "0");
    EXPECT_EQ(Column("isloginpost"), "1");
    reply->click();
    EXPECT_FALSE(web->isChecked());
    EXPECT_FALSE(Control<QLineEdit>(*editor, "postaddurl")->isEnabled());
    Control<QPushButton>(*editor, "Btn_apply")->click();
    // "10" reads as isreply 1 and isloginpost 0.
    EXPECT_EQ(Column("isreply") + Column("isloginpost"), "10");

    // Cookies need a login address first.
    web->click();
    for (const char* address : {"", "http://"}) {
        messages.clear();
        Leave(Control<QLineEdit>(*editor, "postaddurl"), address);
        Control<QPushButton>(*editor, "Btn_getcookies")->click();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], "请填写正确登录网址");
    }
}

TEST_F(PublishRuleEditorTest, FieldsAreTidiedAsTheyAreLeft) {
    Rule("TransLang=3, transmod=0");
    auto editor = Open();
    auto* server = Control<QLineEdit>(*editor, "FTPserver");
    Leave(server, "FTP://files.example.test");
    EXPECT_EQ(server->text(), "files.example.test");
    auto* referer = Control<QLineEdit>(*editor, "postreferer");
    Leave(referer, "  /post.php  ");
    EXPECT_EQ(referer->text(), "/post.php");

    // The second platform lacks direction 3: it stays stored and no direction shows.
    auto* platform = Control<QComboBox>(*editor, "transmod");
    // Direction 3 is shown by its text in the first platform's list.
    EXPECT_EQ(Control<QComboBox>(*editor, "CBlang")->currentText(), "英文到繁体中文");
    platform->setCurrentIndex(1);
    emit platform->activated(1);
    EXPECT_TRUE(Control<QComboBox>(*editor, "CBlang")->isHidden());
    EXPECT_FALSE(Control<QComboBox>(*editor, "cblang_yd")->isHidden());
    // The other platform has its own list, with no entry for direction 3, so nothing is selected.
    // The transmod/TransLang check below shows the 3 is still stored.
    EXPECT_EQ(Control<QComboBox>(*editor, "cblang_yd")->currentIndex(), -1);

    auto* parameters = Control<QPlainTextEdit>(*editor, "TransParas");
    // The lines are trimmed, blank lines are dropped, and the rest are joined with \r\n with no
    // trailing line ending.
    parameters->setPlainText("  title \n\n content\n");
    Control<QPushButton>(*editor, "Btn_apply")->click();
    EXPECT_EQ(Column("transmod") + "/" + Column("TransLang"), "1/3");
    EXPECT_EQ(Column("TransParas"), "title\r\ncontent");
    EXPECT_EQ(Column("FTPserver"), "files.example.test");
    EXPECT_EQ(Column("postreferer"), "/post.php");
}

// Numbers stay within their ranges. An emptied field stores a default (21, 80, 1), and after Apply
// the field shows what was stored.
TEST_F(PublishRuleEditorTest, NumbersStayInTheirRangesAndEmptiedOnesTakeTheirDefault) {
    auto editor = Open();
    const struct {
        const char* name;
        const char* column;
        const char* typed;
        const char* stored;
    } cases[] = {
        // Beyond 32 bits: the last digit is refused, the field shows what was stored.
        {"Lencl", "len_c_l", "9999999999", "999999999"},
        {"Lencl", "len_c_l", "2147483647", "2147483647"},
        {"Lentl", "Len_t_l", "0", "200"},
        {"FTPport", "FTPport", "", "21"},
        {"proxyport", "ftpproxyport", "", "80"},
        {"Lents", "Len_t_s", "", "1"},
        {"ftpdelay", "ftpdelay", "99999", "9999"},  // a fifth digit is never taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.typed);
        auto* field = Control<QLineEdit>(*editor, c.name);
        field->clear();
        // clear() emits no textEdited, so the emptying is announced by hand before typing.
        emit field->textEdited({});
        Type(field, c.typed);
        emit field->editingFinished();
        Control<QPushButton>(*editor, "Btn_apply")->click();
        EXPECT_EQ(Column(c.column), c.stored);
        EXPECT_EQ(field->text().toStdString(), c.stored);
    }
    auto* code_page = Control<QComboBox>(*editor, "CBcodepage");
    // The stored codes do not follow the list positions: entry 3 carries 8.
    ASSERT_EQ(code_page->count(), 10);
    EXPECT_EQ(code_page->itemText(3), "简体(gb2312)转繁体UTF-8");
    EXPECT_EQ(code_page->itemData(3).toInt(), 8);
}

// The FTP and proxy passwords switch to normal echo only while their button is pressed. The
// account grid masks column 1 through its delegate until Btn_showuserlist is held.
TEST_F(PublishRuleEditorTest, PasswordsShowOnlyWhileTheButtonIsHeld) {
    Rule("FTPpsw='ftp-secret', ftpproxypwd='proxy-secret', ftpisproxy=1, userlist='editor=acc-secret\r\nsecond=two'");
    auto editor = Open();
    // Each pair names a password field and the button that reveals it.
    for (const auto& [field_name, button_name] : {std::pair{"FTPpsw", "Btn_showFTPpsw"}, std::pair{"proxypwd", "Btn_showproxypwd"}}) {
        auto* field = Control<QLineEdit>(*editor, field_name);
        auto* button = Control<QPushButton>(*editor, button_name);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password) << field_name;
        emit button->pressed();
        EXPECT_EQ(field->echoMode(), QLineEdit::Normal) << field_name;
        emit button->released();
        EXPECT_EQ(field->echoMode(), QLineEdit::Password) << field_name;
    }
    auto* accounts = Control<QTableWidget>(*editor, "userlist");
    ASSERT_EQ(accounts->rowCount(), 2);
    QAbstractItemDelegate* delegate = accounts->itemDelegateForColumn(1);
    // displayText is what the view paints. The item's own text always keeps the real password.
    auto shown = [&](int row) {
        auto* styled = dynamic_cast<QStyledItemDelegate*>(delegate);
        return styled->displayText(accounts->item(row, 1)->text(), QLocale());
    };
    EXPECT_EQ(accounts->item(0, 0)->text(), "editor");
    // The mask is six asterisks whatever the password's length; "acc-secret" has ten characters.
    EXPECT_EQ(shown(0), "******");
    auto* reveal = Control<QPushButton>(*editor, "Btn_showuserlist");
    emit reveal->pressed();
    EXPECT_EQ(shown(0), "acc-secret");
    emit reveal->released();
    EXPECT_EQ(shown(0), "******");

    // An account typed in is stored as name=password, the others kept.
    accounts->item(1, 1)->setText("new=pass");
    Control<QPushButton>(*editor, "Btn_ok")->click();
    // Each row is stored as name=value. Row 1 keeps its name "second", and the typed "new=pass"
    // becomes its value.
    EXPECT_EQ(Column("userlist"), "editor=acc-secret\r\nsecond=new=pass");
}

// Confirm accepts paired <[ ]> tags and plain text. It refuses an opening without a close, or a
// "]>" without an opening, and posts one message.
TEST_F(PublishRuleEditorTest, TheValueEditorInsertsTagsAndRefusesUnpairedBrackets) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"<[标题]>-<[作者]>", true}, {"<[标题<[作者]>", false}, {"<[标题]>x]>", false}, {"纯文字", true}};
    for (const auto& c : cases) {
        messages.clear();
        // The editor is built directly from the text with no parent widget, so it is checked
        // without the rule window.
        ParameterValueEditor editor(c.text, nullptr);
        EXPECT_EQ(editor.Confirm(), c.accepted) << c.text;
        ASSERT_EQ(messages.empty(), c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(messages[0], "标记使用错误，请修改");
        }
    }

    // The "..." of a row opens the editor with the cell's value; OK puts the edited text back.
    Rule("paralistvalue='<@title@>第一行\r\n第二行<@/title@>'");
    auto editor = Open();
    QTableWidget* grid = Grid(*editor);
    QString shown;
    // The "..." tool button in column 2 opens the value editor as a modal dialog. This queued
    // callback runs inside its event loop: it appends a tag at the end and clicks OK.
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<ParameterValueEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->Text();
        auto* memo = dialog->findChild<QPlainTextEdit*>("Memo_value");
        memo->moveCursor(QTextCursor::End);
        memo->insertPlainText("<[time=Y]>");
        dialog->findChild<QPushButton*>("Btn_ok")->click();
    });
    qobject_cast<QToolButton*>(grid->cellWidget(0, 2))->click();
    // The dialog shows the stored \r\n line break as \n. The grid gets \r\n back, as the next line
    // shows.
    EXPECT_EQ(shown, "第一行\n第二行");
    EXPECT_EQ(grid->item(0, 1)->text(), "第一行\r\n第二行<[time=Y]>");
    Control<QPushButton>(*editor, "Btn_ok")->click();
    // OK stores the edited value with a trailing \r\n.
    EXPECT_EQ(Column("paralistvalue"), "<@title@>第一行\r\n第二行<[time=Y]><@/title@>\r\n");
}

// Every tool button that carries a helpTitle property opens the top-level "frm_help" window. That
// window shows this title and a non-empty text.
TEST_F(PublishRuleEditorTest, EveryHelpIconShowsItsTitleInTheHelpWindow) {
    auto editor = Open();
    const QStringList titles = {"帮助：发布配置-检查网址", "帮助：发布设置-发布网址", "帮助：发布设置-回复",
                                "帮助：发布配置-文件显示URL", "帮助：发布设置-发布项", "帮助：发布配置-参数取值",
                                "帮助：发布配置-帐号密码队列", "帮助：发布配置-翻译对象参数表", "帮助：发布配置-模拟发布",
                                "帮助：发布配置-发布成功特征码", "帮助：来源网址（Referer）"};
    QStringList found;
    for (QToolButton* icon : editor->findChildren<QToolButton*>())
        if (icon->property("helpTitle").isValid()) found << icon->property("helpTitle").toString();
    // The count check ensures that no help icon exists beyond the listed titles.
    EXPECT_EQ(found.size(), titles.size()) << found.join(" ").toStdString();
    for (const QString& title : titles) {
        QToolButton* icon = nullptr;
        for (QToolButton* candidate : editor->findChildren<QToolButton*>())
            if (candidate->property("helpTitle").toString() == title) icon = candidate;
        ASSERT_NE(icon, nullptr) << title.toStdString();
        icon->click();
        QWidget* help = nullptr;
        // The help window is a separate top-level widget, found by its object name and its
        // visibility.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frm_help" && top->isVisible()) help = top;
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(Control<QLabel>(*help, "helptitle")->text(), title);
        EXPECT_FALSE(Control<QPlainTextEdit>(*help, "helptext")->toPlainText().isEmpty()) << title.toStdString();
    }
}

}  // namespace
}  // namespace gw::ui
