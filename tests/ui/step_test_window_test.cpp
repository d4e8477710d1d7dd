// The collection rule window's list tests: the info window shows the lines gwtool test prints for
// the same rule and page, keeps the test address, and closing it ends a running fetch.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "editor_fixture.h"
#include "store/cleaning_pairs.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "ui/collection_rule_editor.h"
#include "ui/info_window.h"
#include "ui/rule_test_window.h"

namespace gw::ui {
namespace {

constexpr const char* kList =
    "<html><ul id=list><li><a href=\"a/1.html\">First</a></li>\n<li><a href=\"/b/2.html\">Second</a></li></ul></html>";

class StepTestWindowTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        http.server().Get("/list/index.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kList, "text/html");
        });
        http.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            ++slow_requests;
            for (int i = 0; i < 50 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.set_content(kList, "text/html");
        });
        http.Start();
        db->Execute("update base set trymax = 0");
        rule = Item(store::ItemKind::cj, "规则", Group(store::ItemKind::cj, "组"));
        db->Execute("update base set reccj=?", rule);
    }
    void TearDown() override {
        released = true;
        CloseInfoWindow();
        EditorFixture::TearDown();
    }
    void SetRule(const std::string& urllist, const std::string& region, const std::string& entries,
                 const std::string& compose) {
        db->Execute("update rule_c set Urllist=?, RLlist=?, RLlisttitle=?, Urlfile=? where id=?", urllist, region,
                    entries, compose, rule);
    }
    std::unique_ptr<CollectionRuleEditor> Open() {
        auto editor = std::make_unique<CollectionRuleEditor>(*db);
        EXPECT_TRUE(editor->Load());
        editor->show();
        return editor;
    }

    gwtest::TestHttpServer http;
    std::atomic<int> slow_requests{0};
    std::atomic<bool> released{false};
    std::int64_t rule = 0;
};

TEST_F(StepTestWindowTest, TheInfoWindowShowsWhatGwtoolPrints) {
    const std::string list = http.Url("/list/index.html");
    struct Case {
        const char* button;
        const char* step;
        std::string region, entries, compose;
    } cases[] = {
        {"Btn_test_rllist", "area", "<ul id=list><%content%></ul>", "", ""},
        {"Btn_test_rllist", "area", "<ol><%content%></ol>", "", ""},
        {"Btn_test_rllisttitle", "entries", "", "<a href=\"<%fileid%>\"><%title%></a>", ""},
        {"Btn_test_urlfile", "addresses", "<ul id=list><%content%></ul>", "<a href=\"<%fileid%>\"><%title%></a>",
         "<%fileid%>?p=1"},
        {"Btn_test_urlfile", "addresses", "", "<a href=\"<%title%>\">", ""},
    };
    for (const auto& c : cases) {
        SetRule(list, c.region, c.entries, c.compose);
        auto editor = Open();
        Control<QPushButton>(*editor, c.button)->click();
        InfoWindow* window = OpenInfoWindow();
        ASSERT_NE(window, nullptr) << c.button;
        EXPECT_EQ(window->windowTitle(), "信息窗");
        const auto printed = gwtest::RunProgram(
            "gwtool", {"test", std::to_string(rule), c.step, "--folder", folder.path().string()});
        EXPECT_EQ(printed.exit_code, 0) << printed.err;
        EXPECT_EQ(window->PlainText().toStdString() + "\n", printed.out) << c.button << " " << c.region;
        editor->close();
        EXPECT_EQ(OpenInfoWindow(), nullptr) << "closing the rule window closes the info window";
    }
    // The entries test keeps the first article address, resolved against the list page.
    SetRule(list, "", "<a href=\"<%fileid%>\"><%title%></a>", "");
    auto editor = Open();
    Control<QPushButton>(*editor, "Btn_test_rllisttitle")->click();
    EXPECT_EQ(Text("select testurl from rule_c where id=?", rule), http.Url("/list/a/1.html"));
    EXPECT_EQ(Text("select Urllist from rule_c where id=?", rule), list);
}

TEST_F(StepTestWindowTest, ClosingTheInfoWindowEndsTheFetchAndWritesNothingMore) {
    SetRule(http.Url("/slow"), "", "<a href=\"<%fileid%>\"><%title%></a>", "");
    auto editor = Open();
    QTimer::singleShot(300, [] {
        if (InfoWindow* window = OpenInfoWindow()) window->close();
    });
    Control<QPushButton>(*editor, "Btn_test_rllisttitle")->click();
    released = true;
    EXPECT_EQ(slow_requests, 1);
    EXPECT_EQ(OpenInfoWindow(), nullptr);
    EXPECT_EQ(Text("select testurl from rule_c where id=?", rule), "");
}

// The data item test on pasted source: the item as the tab shows it, unsaved.
TEST_F(StepTestWindowTest, TheDataItemTestShowsEachStageOfTheValue) {
    db->Execute("update rule_c set zhengliname=?, zhengliitem=? where id=?", std::string("去逗号"),
                store::WriteCleaningGroup("", "", "去逗号", {{",", ""}}), rule);
    // The closing separator ends in CR LF: an empty line follows it.
    const std::string eq = std::string(88, '=') + "\n\n";
    const QString page = "<b>a,1</b> <b> b&amp;2 </b>";
    struct Case {
        bool many, trim, decode;
        const char* group;
        std::string out;
    } cases[] = {
        {false, false, false, " ", ">>“正文”数据项分析结果：\na,1\n" + eq + ">>“正文”数据项整理结果：\n未关联整理组"},
        {true, false, false, "去逗号",
         ">>“正文”数据项分析结果：\na,1\n#-0-#\n b&amp;2 \n" + eq + ">>“正文”数据项整理结果：\na1\n#-0-#\n b&amp;2 \n" + std::string(88, '=') + "\n"},
        {true, true, true, " ",
         ">>“正文”数据项分析结果：\na,1#-0-#b&amp;2\n" + eq + ">>“正文”数据项分析结果解码：\na,1#-0-#b&2\n" + eq +
             ">>“正文”数据项整理结果：\n未关联整理组"},
    };
    for (const auto& c : cases) {
        auto editor = Open();
        editor->Tabs()->setCurrentWidget(Control(*editor, "Tab_items"));
        Control<QLineEdit>(*editor, "itemname")->setText("正文");
        Control<QPlainTextEdit>(*editor, "itemrule")->setPlainText("<b><%content%></b>");
        Control<QCheckBox>(*editor, "itemglobal")->setChecked(c.many);
        Control<QCheckBox>(*editor, "itemtrim")->setChecked(c.trim);
        Control<QCheckBox>(*editor, "itemdecode")->setChecked(c.decode);
        auto* group = Control<QComboBox>(*editor, "itemglz");
        group->setCurrentIndex(group->findText(c.group));
        QTimer::singleShot(0, [page] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == "Tfrm_TestIn" && top->isVisible()) {
                    top->findChild<QPlainTextEdit*>("testin_content")->setPlainText(page);
                    top->findChild<QPushButton*>("testin_ok")->click();
                }
        });
        Control<QPushButton>(*editor, "Btn_test_item")->click();
        InfoWindow* window = OpenInfoWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->PlainText().toStdString(), c.out) << c.many << c.trim << c.decode;
        editor->close();
    }
    // A rule without <%content%> is a fixed value: a warning and no page asked for.
    auto editor = Open();
    editor->Tabs()->setCurrentWidget(Control(*editor, "Tab_items"));
    Control<QLineEdit>(*editor, "itemname")->setText("作者");
    Control<QPlainTextEdit>(*editor, "itemrule")->setPlainText("本站");
    Control<QPushButton>(*editor, "Btn_test_item")->click();
    ASSERT_NE(OpenInfoWindow(), nullptr);
    EXPECT_EQ(OpenInfoWindow()->PlainText().toStdString(),
              ">>警告：“作者”数据项的采集规则无项目内容标记，规则内容作为数据项固定值");
    // Without a name the test refuses.
    Control<QLineEdit>(*editor, "itemname")->setText(" ");
    Control<QPushButton>(*editor, "Btn_test_item")->click();
    EXPECT_EQ(messages.back(), "请选择需要测试的数据项");
}

// The rule test window lists every match and each group, with its case and global switches.
TEST_F(StepTestWindowTest, TheRuleTestWindowListsMatchesAndGroups) {
    const QString source = "<A href=\"1.html\">One</A>\n<a href=\"2.html\">Two</a>";
    struct Case {
        QString rule;
        bool ignore_case, global;
        QString matches, groups;
    } cases[] = {
        {"<a href=\"<%fileid%>\"><%title%></a>", true, true,
         "\n-----以下是第1项匹配结果-----\n\n<A href=\"1.html\">One</A>\n\n-----以下是第2项匹配结果-----\n\n<a href=\"2.html\">Two</a>\n",
         "-----以下是第1项匹配结果的第1项子匹配-----\n1.html\n-----以下是第1项匹配结果的第2项子匹配-----\nOne\n"
         "-----以下是第2项匹配结果的第1项子匹配-----\n2.html\n-----以下是第2项匹配结果的第2项子匹配-----\nTwo\n"},
        {"<a href=\"<%fileid%>\">", false, true, "\n-----以下是第1项匹配结果-----\n\n<a href=\"2.html\">\n",
         "-----以下是第1项匹配结果的第1项子匹配-----\n2.html\n"},
        {"href", true, false, "\n-----以下是第1项匹配结果-----\n\nhref\n", ""},
    };
    for (const auto& c : cases) {
        RuleTestWindow window;
        EXPECT_EQ(window.windowTitle(), "规则测试");
        Control<QPlainTextEdit>(window, "test_rule")->setPlainText(c.rule);
        Control<QPlainTextEdit>(window, "test_source")->setPlainText(source);
        Control<QCheckBox>(window, "test_ignorecase")->setChecked(c.ignore_case);
        Control<QCheckBox>(window, "test_global")->setChecked(c.global);
        Control<QPushButton>(window, "test_run")->click();
        EXPECT_EQ(Control<QPlainTextEdit>(window, "test_matches")->toPlainText(), c.matches) << c.rule.toStdString();
        EXPECT_EQ(Control<QPlainTextEdit>(window, "test_groups")->toPlainText(), c.groups) << c.rule.toStdString();
    }
    RuleTestWindow window;
    Control<QPlainTextEdit>(window, "test_rule")->setPlainText("<b>");
    Control<QPushButton>(window, "test_run")->click();
    EXPECT_EQ(messages.back(), "源码或规则不能为空");
}

}  // namespace
}  // namespace gw::ui
