// The transfer window with the rule windows: each mode's text out and back in gives the same
// rows, accounts only when asked for, the overwrite question, damaged texts named by section,
// and files in the code page of the Windows program.
#include "ui/rule_text_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "editor_fixture.h"
#include "rules/blocks.h"
#include "store/cleaning_pairs.h"
#include "store/item_row.h"
#include "store/rule_text.h"
#include "ui/item_tree.h"
#include "ui/collection_rule_editor.h"
#include "ui/publish_rule_editor.h"
#include "ui/rule_editor.h"

namespace gw::ui {
namespace {

using store::ItemKind;

class RuleTextWindowTest : public EditorFixture {
protected:
    std::unique_ptr<RuleEditor> Open(ItemKind kind) {
        // The collection and publish rules go through their own windows (the cleaning groups and the
        // parameter grid live there).
        std::unique_ptr<RuleEditor> editor = kind == ItemKind::cj     ? std::make_unique<CollectionRuleEditor>(*db)
                                             : kind == ItemKind::post ? std::make_unique<PublishRuleEditor>(*db)
                                                                      : std::make_unique<RuleEditor>(*db, kind);
        EXPECT_TRUE(editor->Load());
        editor->show();
        QObject::connect(editor.get(), &RuleEditor::transferWindowOpened, editor.get(), [this](RuleTextWindow* window) {
            opened.push_back(window->Mode());
            if (on_window) on_window(*window);
            if (window->isVisible() || !window->result()) window->reject();
        });
        return editor;
    }
    // Shows the window, lets the test act on it, and closes it unless the action did.
    void Answer(const std::function<void(RuleTextWindow&)>& action) {
        on_window = [action](RuleTextWindow& window) {
            window.show();
            action(window);
        };
    }
    static void Press(RuleTextWindow& window) { Control<QPushButton>(window, "btn_IOdo")->click(); }
    static void Paste(RuleTextWindow& window, const QString& text) {
        Control<QPlainTextEdit>(window, "Mcontent")->setPlainText(text);
    }
    QString ExportText(RuleEditor& editor, bool with_accounts) {
        QString text;
        Answer([&](RuleTextWindow& window) {
            if (with_accounts) Control<QCheckBox>(window, "Chk_accounts")->click();
            text = window.Text();
            Press(window);
        });
        editor.ExportRule();
        return text;
    }
    void ImportText(RuleEditor& editor, const QString& text) {
        Answer([&](RuleTextWindow& window) {
            Paste(window, text);
            Press(window);
        });
        editor.ImportRule();
    }
    // Every column but id and name.
    std::vector<store::FieldValue> Settings(ItemKind kind, std::int64_t id) {
        const auto row = store::ReadItemRow(*db, store::InfoOf(kind).table, id);
        EXPECT_TRUE(row);
        std::vector<store::FieldValue> values;
        for (std::size_t i = 0; i < row->columns.size(); ++i)
            if (row->columns[i] != "id" && row->columns[i] != "name") values.push_back(row->values[i]);
        return values;
    }

    std::vector<TransferMode> opened;
    std::function<void(RuleTextWindow&)> on_window;
};

struct RuleCase {
    ItemKind kind;
    TransferMode export_mode;
    const char* setting;  // a column set to a telling value
    const char* account;  // a secret column, or null
};

class RuleTextRoundTripTest : public RuleTextWindowTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleTextRoundTripTest, ExportThenImportGivesTheSameRuleWithAccountsOnlyWhenAsked) {
    const RuleCase& c = GetParam();
    const std::string table = store::InfoOf(c.kind).table;
    const std::int64_t group = Group(c.kind, "组");
    const std::int64_t rule = Item(c.kind, "原规则", group);
    db->Execute("update " + table + " set " + c.setting + "='第一行\r\n第二行' where id=?", rule);
    if (c.account) db->Execute("update " + table + " set " + c.account + "='secret' where id=?", rule);
    auto editor = Open(c.kind);

    for (const bool with_accounts : {false, true}) {
        Select(*editor, Node(*editor, "原规则"));
        const QString text = ExportText(*editor, with_accounts);
        EXPECT_EQ(opened.back(), c.export_mode);
        EXPECT_TRUE(text.contains("规则名称：原规则"));
        answer_yes = false;  // a new rule beside the old one
        Select(*editor, Node(*editor, "原规则"));
        ImportText(*editor, text);
        EXPECT_EQ(opened.back(), static_cast<TransferMode>(static_cast<int>(c.export_mode) + 1));
        EXPECT_EQ(messages.back(), "发现相同名称规则，是否覆盖？");
        EXPECT_EQ(captions.back(), "询问");
        const std::string name = with_accounts ? "原规则(2)" : "原规则(1)";
        const std::int64_t copy = Scalar("select id from " + table + " where name='" + name + "' and ?");
        EXPECT_EQ(editor->CurrentItemId(), copy);
        EXPECT_NE(Node(*editor, QString::fromStdString(name)), nullptr);
        if (c.account && !with_accounts) {
            EXPECT_EQ(Text("select " + std::string(c.account) + " from " + table + " where id=?", copy), "");
            db->Execute("update " + table + " set " + c.account + "='secret' where id=?", copy);
        }
        EXPECT_EQ(Settings(c.kind, copy), Settings(c.kind, rule)) << name;
    }

    // Yes writes over the rule of the same name and adds nothing.
    const std::int64_t before = Scalar("select count(*) from " + table + " where ?");
    Select(*editor, Node(*editor, "原规则"));
    const QString text = ExportText(*editor, true);
    db->Execute("update " + table + " set " + c.setting + "='changed' where id=?", rule);
    answer_yes = true;
    ImportText(*editor, text);
    EXPECT_EQ(Scalar("select count(*) from " + table + " where ?"), before);
    EXPECT_EQ(Text("select " + std::string(c.setting) + " from " + table + " where id=?", rule), "第一行\r\n第二行");
    EXPECT_EQ(editor->CurrentItemId(), rule);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RuleTextRoundTripTest,
                         ::testing::Values(RuleCase{ItemKind::cj, TransferMode::export_collection_rule, "Urllist",
                                                    "lgcookies"},
                                           RuleCase{ItemKind::key, TransferMode::export_intermediate_rule, "key_content",
                                                    nullptr},
                                           RuleCase{ItemKind::post, TransferMode::export_publish_rule, "URLpost",
                                                    "FTPpsw"}));

TEST_F(RuleTextWindowTest, EachModeHasItsHeaderButtonAndFileItem) {
    for (int m = 1; m <= 10; ++m) {
        const auto mode = static_cast<TransferMode>(m);
        RuleTextWindow window(mode, {});
        EXPECT_EQ(window.objectName(), "Tfrm_IO");
        EXPECT_EQ(window.windowTitle(), "导入导出");
        EXPECT_EQ(Control<QPushButton>(window, "btn_IOdo")->text(), m % 2 == 0 ? "导入" : "关闭") << m;
        EXPECT_EQ(Action(window, "打开...")->isVisible(), m % 2 == 0) << m;
        EXPECT_EQ(Action(window, "保存为...")->isVisible(), m % 2 == 1) << m;
        EXPECT_FALSE(Control<QLabel>(window, "Lheader")->text().isEmpty());
    }
    EXPECT_EQ(ProposedFileName(TransferMode::export_publish_rule, "# GW发布规则文本\r\n# 发布规则名称：新闻/站\r\n#"),
              "发布规则 - 新闻_站.txt");
    EXPECT_EQ(ProposedFileName(TransferMode::export_cleaning_group, "<%~%>"), "未命名.txt");
}

TEST_F(RuleTextWindowTest, DamagedTextsAreRefusedNamingTheSectionAndOtherKindsAreIgnored) {
    const std::int64_t group = Group(ItemKind::cj, "组");
    Item(ItemKind::cj, "规则", group);
    db->Execute("update rule_c set Urllist='http://a.invalid/list.html'");
    auto editor = Open(ItemKind::cj);
    Select(*editor, Node(*editor, "规则"));
    const QString text = ExportText(*editor, false);
    const QString cut = text.left(text.indexOf("[/urllist]") - 4);
    bool closed_by_import = true;
    Answer([&](RuleTextWindow& window) {
        Paste(window, cut);
        Press(window);
        closed_by_import = !window.isVisible();
        Paste(window, QString(text).replace("GW采集规则文本", "GW发布规则文本"));
        const std::size_t shown = messages.size();
        Press(window);
        EXPECT_EQ(messages.size(), shown);  // not its kind: nothing said, nothing done
        EXPECT_TRUE(window.isVisible());
    });
    editor->ImportRule();
    EXPECT_FALSE(closed_by_import);
    EXPECT_EQ(messages.back(), "无效的规则文本：[urllist] 段不完整或无法解码");
    EXPECT_EQ(Scalar("select count(*) from rule_c where ?"), 1);

    Select(*editor, Node(*editor, "组"));
    editor->Tree()->clearSelection();
    editor->ImportRule();
    EXPECT_EQ(messages.back(), "请选择规则");
}

TEST_F(RuleTextWindowTest, ACleaningGroupOutAndInAgainKeepsItsPairs) {
    const std::int64_t rule = Item(ItemKind::cj, "规则", Group(ItemKind::cj, "组"));
    const std::string pairs = store::WriteCleaningGroup("", "广告", "广告", {{"广告", ""}, {"a\r\nb", "c"}});
    db->Execute("update rule_c set zhengliname='广告', zhengliitem=? where id=?", pairs, rule);
    db->Execute("update base set reccj=?", rule);
    auto editor = Open(ItemKind::cj);
    QString text;
    Answer([&](RuleTextWindow& window) { text = window.Text(); });
    auto* groups = Control<QListWidget>(*editor, "Lzlnames");
    ASSERT_EQ(groups->count(), 1);
    // With no group chosen, the export stops at a message and opens no transfer window.
    Control<QPushButton>(*editor, "Btn_zl_export")->click();
    EXPECT_EQ(messages.back(), "没有选择要导出的整理组");
    groups->setCurrentRow(0);
    Control<QPushButton>(*editor, "Btn_zl_export")->click();
    EXPECT_EQ(opened.back(), TransferMode::export_cleaning_group);
    EXPECT_TRUE(text.startsWith("<%~%>"));

    Answer([&](RuleTextWindow& window) {
        Paste(window, "没有配对");
        Press(window);
        EXPECT_EQ(messages.back(), "无效的规则数据，请重新输入");
        Paste(window, text);
        Press(window);
    });
    for (const char* name : {"导入整理组", "导入整理组1"}) {
        Control<QPushButton>(*editor, "Btn_zl_import")->click();
        EXPECT_EQ(opened.back(), TransferMode::import_cleaning_group);
        const std::string stored = Text("select zhengliitem from rule_c where id=?", rule);
        EXPECT_EQ(store::ReadCleaningGroup(stored, name), store::ReadCleaningGroup(stored, "广告")) << name;
    }
    EXPECT_EQ(Text("select zhengliname from rule_c where id=?", rule), "广告\r\n导入整理组\r\n导入整理组1");
    EXPECT_EQ(groups->count(), 3);
}

TEST_F(RuleTextWindowTest, ParameterValuesOutAndInAgainGiveTheSameRows) {
    const std::int64_t group = Group(ItemKind::post, "组");
    const std::int64_t from = Item(ItemKind::post, "甲", group);
    const std::int64_t into = Item(ItemKind::post, "乙", group);
    db->Execute("update rule_post set paralist='title\r\ncontent\r\n', "
                "paralistvalue='<@title@><[标题]><@/title@>\r\n<@content@>第一行\r\n第二行=<[正文]><@/content@>\r\n' "
                "where id=?",
                from);
    db->Execute("update base set recpost=?", from);
    auto editor = Open(ItemKind::post);
    QString text;
    Answer([&](RuleTextWindow& window) { text = window.Text(); });
    EXPECT_EQ(Control<QTableWidget>(*editor, "paralist")->rowCount(), 2);
    Control<QPushButton>(*editor, "Btn_para_export")->click();
    EXPECT_EQ(opened.back(), TransferMode::export_parameter_values);

    Select(*editor, Node(*editor, "乙"));
    Answer([&](RuleTextWindow& window) {
        Paste(window, text);
        Press(window);
    });
    EXPECT_EQ(Control<QTableWidget>(*editor, "paralist")->rowCount(), 0);
    Control<QPushButton>(*editor, "Btn_para_import")->click();
    EXPECT_EQ(opened.back(), TransferMode::import_parameter_values);
    EXPECT_EQ(Control<QTableWidget>(*editor, "paralist")->rowCount(), 2);
    Control<QPushButton>(*editor, "Btn_apply")->click();
    EXPECT_EQ(Text("select paralistvalue from rule_post where id=?", into),
              Text("select paralistvalue from rule_post where id=?", from));
    EXPECT_EQ(Text("select paralist from rule_post where id=?", into),
              Text("select paralist from rule_post where id=?", from));
}

TEST_F(RuleTextWindowTest, FilesAreWrittenAndReadInTheWindowsCodePage) {
    const std::string file = (folder.path() / "rule.txt").string();
    RuleTextWindow::SetFileChoosers([&file](QWidget*, const QString&) { return QString::fromStdString(file); },
                                    [&file](QWidget*, const QString& proposed) {
                                        EXPECT_EQ(proposed, "中间规则 - 新闻.txt");
                                        return QString::fromStdString(file);
                                    });
    const QString text = "# GW中间规则文本\r\n# 中间规则名称：新闻\r\n#\r\n[name]\r\n5paw6Ze7\r\n[/name]";
    RuleTextWindow out(TransferMode::export_intermediate_rule, text);
    out.SaveFile();
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, store::RuleTextFileBytes(text.toStdString()));
    EXPECT_EQ(bytes.find("新闻"), std::string::npos);  // GB18030, not UTF-8

    RuleTextWindow back(TransferMode::import_intermediate_rule, {});
    back.OpenFile();
    EXPECT_EQ(back.Text(), text);
    RuleTextWindow::SetFileChoosers({}, {});
}

}  // namespace
}  // namespace gw::ui
