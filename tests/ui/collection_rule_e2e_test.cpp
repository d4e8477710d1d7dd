// A collection rule made from nothing in the window, as a user makes it, collects and publishes
// the demo site through gleanwrightd --once exactly the articles the demo's own rule publishes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <set>
#include <string>

#include "store/connection.h"
#include "support/demo_folder.h"
#include "ui/cleaning_group_editor.h"
#include "ui/collection_rule_editor.h"
#include "ui/item_tree.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

// Finds a child of type T by object name; a missing one records a failure naming it and null is
// returned.
template <typename T = QWidget>
T* Control(QWidget& window, const char* name) {
    auto* control = window.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// setText does not emit textEdited, the signal of a user's edit, so it is emitted by hand.
void Retype(QLineEdit* field, const QString& text) {
    field->setText(text);
    emit field->textEdited(text);
}

// Exactly one exact match is required, so a renamed or doubled entry stops the test here.
void Choose(QWidget& window, const char* list, const QString& text) {
    auto* widget = Control<QListWidget>(window, list);
    const auto found = widget->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << list << " " << text.toStdString();
    widget->setCurrentItem(found.front());
}

// findText gives -1 for an absent text, which leaves the box without a current item; activated is
// emitted by hand because setCurrentIndex does not emit it.
void Pick(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text));
    emit box->activated(box->currentIndex());
}

// What the demo target received, in any order: each site's address written {{BASE}}, and the
// numbers of the downloaded files' names (taken from the clock) left out.
std::multiset<std::string> Received(const gwtest::DemoFolder& site) {
    // First every occurrence of the site's base address becomes {{BASE}}, then the digits after
    // each {{BASE}}target/files/demo_ are erased, so {{BASE}}target/files/demo_42.png becomes
    // {{BASE}}target/files/demo_.png.
    const auto unbased = [&site](std::string text) {
        for (std::size_t at = text.find(site.base); at != std::string::npos; at = text.find(site.base, at))
            text.replace(at, site.base.size(), "{{BASE}}");
        const std::string files = "{{BASE}}target/files/demo_";
        for (std::size_t at = text.find(files); at != std::string::npos; at = text.find(files, at + 1)) {
            std::size_t end = at + files.size();
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            text.erase(at + files.size(), end - at - files.size());
        }
        return text;
    };
    httplib::Client target("127.0.0.1", std::stoi(site.base.substr(17)));
    const auto answer = target.Get("/target/received.json");
    std::multiset<std::string> articles;
    // Without an answer the set is empty and cannot equal the four expected articles.
    if (!answer) return articles;
    // Each received article becomes one line of title, source address, files and content joined by
    // " | "; a missing key counts as empty.
    for (const auto& entry : nlohmann::json::parse(answer->body))
        articles.insert(unbased(entry.value("title", "") + " | " + entry.value("fromurl", "") + " | " +
                                entry.value("files", "") + " | " + entry.value("content", "")));
    return articles;
}

// Fills a new rule of the window the way the demo's rule text describes the demo site.
void MakeDemoRule(CollectionRuleEditor& editor, const std::string& base) {
    // Tabs are filled in an order where each step finds what it names: the cleaning group before
    // the content item that picks it, the items before the pages that take them, and 正文页 before
    // the data paging that names it.
    QTabWidget* tabs = editor.Tabs();
    const auto memo = [&editor](const char* name, const QString& text) {
        Control<QPlainTextEdit>(editor, name)->setPlainText(text);
    };
    // 基本设置: plain HTTP, every entry of a list page.
    tabs->setCurrentIndex(0);
    Control<QCheckBox>(editor, "RzDBCheckBox3")->click();
    Control<QCheckBox>(editor, "dbgetall")->click();
    memo("urlattr", "href\nsrc");
    // 列表设置
    tabs->setCurrentIndex(1);
    const QString site = QString::fromStdString(base);
    memo("DBMUrllist", site + "news/list.html\n" + site + "news/list_2.html");
    memo("DBRLlist", "<ul class=\"news-list\"><%content%></ul>");
    memo("DBMemo4", "<a href=\"<%fileid%>\"><%title%></a>");
    // 数据整理: a group from a preset, for the content.
    tabs->setCurrentIndex(6);
    Control<QPushButton>(editor, "Btn_zl_add")->click();
    Retype(Control<QLineEdit>(editor, "zlname"), "去脚本");
    // The preset's rows go into the group being edited before it is saved.
    editor.findChild<CleaningGroupEditor*>()->AddPreset("过滤script脚本");
    Control<QPushButton>(editor, "Btn_zl_save")->click();
    // 数据项: title, content and one item of the rule's own, from a second page.
    tabs->setCurrentIndex(2);
    Choose(editor, "userparalist", "标题");
    memo("itemrule", "<h1 class=\"title\"><%content%></h1>");
    Control<QCheckBox>(editor, "itemtrim")->click();
    Control<QCheckBox>(editor, "itemdecode")->click();
    // No page takes the item yet, so this save shows the 尚未关联采集页 message the test later allows.
    Control<QPushButton>(editor, "Btn_saveitem")->click();
    Choose(editor, "userparalist", "正文");
    memo("itemrule", "<div class=\"content\"><%content%></div>");
    Control<QCheckBox>(editor, "itemdown")->click();
    Control<QCheckBox>(editor, "itemissp")->click();
    Control<QCheckBox>(editor, "itemtrim")->click();
    Pick(Control<QComboBox>(editor, "itemglz"), "去脚本");
    Control<QPushButton>(editor, "Btn_saveitem")->click();
    Control<QPushButton>(editor, "Btn_additem")->click();
    Retype(Control<QLineEdit>(editor, "itemname"), "栏目");
    memo("itemrule", "<h1><%content%></h1>");
    Control<QCheckBox>(editor, "itemtrim")->click();
    Control<QPushButton>(editor, "Btn_saveitem")->click();
    // 采集页: the article page, and from it the section's list page.
    tabs->setCurrentIndex(3);
    Control<QPushButton>(editor, "Btn_addpage")->click();
    Retype(Control<QLineEdit>(editor, "pagesname"), "正文页");
    memo("pagesrule", "<div class=\"top\"><a href=\"<%fileid%>\">");
    for (const char* item : {"标题", "正文"}) {
        Choose(editor, "Litems", item);
        Control<QToolButton>(editor, "Btn_takeitem")->click();
    }
    Control<QPushButton>(editor, "Btn_addpage")->click();
    Retype(Control<QLineEdit>(editor, "pagesname"), "栏目页");
    Choose(editor, "Litems", "栏目");
    Control<QToolButton>(editor, "Btn_takeitem")->click();
    // 数据分页: the content's further pages, by collection.
    tabs->setCurrentIndex(4);
    Control<QTabWidget>(editor, "PC_subpage")->setCurrentIndex(1);
    Control<QCheckBox>(editor, "subpageflag")->click();
    Pick(Control<QComboBox>(editor, "spfrompage2"), "正文页");
    auto* most = Control<QLineEdit>(editor, "RzDBNumericEdit1");
    // Typed as an edit, so the editor records the number.
    Retype(most, "10");
    memo("DBMRLpage", "<div class=\"pages\"><%content%></div>");
    memo("DBMRLpageurl", "<a href=\"<%fileid%>\">");
    // 文件下载
    tabs->setCurrentIndex(5);
    Control<QCheckBox>(editor, "DBdown")->click();
    memo("filedownsign", "src");
    memo("DBfiletype", "png\njpg");
}

// Two copies of the demo folder: one keeps the demo's own rule, the other gets a rule built in the
// window; each is run once and the articles the demo target received must match.
TEST(CollectionRuleWindow, ARuleMadeInTheWindowPublishesWhatTheDemoRulePublishes) {
    std::vector<std::string> messages;
    // Every message box is answered with yes and its text kept, so the window's notices do not
    // wait for a user and can be checked afterwards.
    SetMessageAnswerer([&messages](const MessageRequest& request) {
        messages.push_back(request.text.toStdString());
        return MessageAnswer{true, {}};
    });
    gwtest::DemoFolder by_demo_rule;
    ASSERT_NO_FATAL_FAILURE(by_demo_rule.Prepare());
    gwtest::DemoFolder by_window;
    ASSERT_NO_FATAL_FAILURE(by_window.Prepare());

    std::int64_t made = 0;
    {
        store::Connection db(by_window.demo);
        CollectionRuleEditor editor(db);
        ASSERT_TRUE(editor.Load());
        editor.show();
        QTreeWidget* tree = editor.Tree();
        ASSERT_GT(tree->topLevelItemCount(), 0);
        tree->setCurrentItem(tree->topLevelItem(0));
        tree->topLevelItem(0)->setSelected(true);
        Control<QPushButton>(editor, "Btn_add")->click();
        // Btn_add acts with the first top-level item current and selected; CurrentItemId then
        // gives the new rule's id, and 0 would mean none was made.
        made = editor.CurrentItemId();
        ASSERT_NE(made, 0);
        MakeDemoRule(editor, by_window.base);
        Control<QPushButton>(editor, "Btn_ok")->click();
        // The editor only closes when the rule passes its checks; the last message says why it did
        // not.
        EXPECT_FALSE(editor.isVisible()) << (messages.empty() ? "" : messages.back());
        // Every plan in the window's folder is pointed at the new rule before the connection
        // closes at the end of the block.
        db.Execute("update plan set rulecj=?", made);
    }
    // Cleared so no later code calls an answerer that holds a reference to this test's local
    // vector.
    SetMessageAnswerer({});
    // The only messages: the items saved before their page existed.
    for (const std::string& message : messages) EXPECT_NE(message.find("尚未关联采集页"), std::string::npos) << message;

    for (gwtest::DemoFolder* site : {&by_demo_rule, &by_window}) {
        // The daemon runs once over each folder and must collect and publish the demo's four
        // articles.
        const auto run = gwtest::RunProgram("gleanwrightd", {"--folder", site->demo.string(), "--once"});
        ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("summary: articles collected 4, published 4, failed 0"), std::string::npos) << run.out;
    }
    const auto expected = Received(by_demo_rule);
    EXPECT_EQ(expected.size(), 4u);
    EXPECT_EQ(Received(by_window), expected);
    // In the window's folder all four articles are marked published as well.
    EXPECT_EQ(gwtest::DbText(by_window.Db(), "select count(*) from list where postflag=1"), "4");
}

}  // namespace
}  // namespace gw::ui
