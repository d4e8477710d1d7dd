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

#include <QListWidget>
#include <QTableWidget>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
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

// Fixture for the step tests. It serves a list page and a deliberately slow page on a local HTTP
// server, creates a fresh collection rule in group 组, and stores its id as base.reccj so each
// editor opened by Open() works on that rule.
class StepTestWindowTest : public EditorFixture {
protected:
    // The handlers are registered before http.Start(), so both routes already exist when the first
    // request can arrive.
    void SetUp() override {
        EditorFixture::SetUp();
        http.server().Get("/list/index.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kList, "text/html");
        });
        // Counts requests and keeps the reply back for up to 50 × 100 ms = 5 s, or until released
        // is set. This lets a test close the info window while the fetch is still waiting on the
        // server.
        http.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            ++slow_requests;
            for (int i = 0; i < 50 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.set_content(kList, "text/html");
        });
        http.Start();
        db->Execute("update base set trymax = 0");
        // Item returns the id of a new cj rule inside a new cj group. The id is kept in rule and
        // used as the where-key of every later rule_c update.
        rule = Item(store::ItemKind::cj, "规则", Group(store::ItemKind::cj, "组"));
        db->Execute("update base set reccj=?", rule);
    }
    void TearDown() override {
        // Set before anything else so a slow handler still sleeping returns within 100 ms instead
        // of holding the server thread for the rest of its 5 s.
        released = true;
        CloseInfoWindow();
        EditorFixture::TearDown();
    }
    // Writes the four list-step columns of the test rule in one statement: list address, list
    // region, entry rule and address composition, in that order.
    void SetRule(const std::string& urllist, const std::string& region, const std::string& entries,
                 const std::string& compose) {
        db->Execute("update rule_c set Urllist=?, RLlist=?, RLlisttitle=?, Urlfile=? where id=?", urllist, region,
                    entries, compose, rule);
    }
    // Load's result is checked as a non-fatal expectation, so the editor is returned and shown
    // even when loading fails. The unique_ptr destroys it when the caller's scope ends.
    std::unique_ptr<CollectionRuleEditor> Open() {
        auto editor = std::make_unique<CollectionRuleEditor>(*db);
        EXPECT_TRUE(editor->Load());
        editor->show();
        return editor;
    }

    gwtest::TestHttpServer http;
    // Atomic because the HTTP handler increments it on the server thread while the test thread
    // reads it.
    std::atomic<int> slow_requests{0};
    std::atomic<bool> released{false};
    std::int64_t rule = 0;
};

// Each case clicks one list-step test button and compares the info window's text with gwtool test
// for the same rule and step. The window text lacks the final newline the program prints, so "\n"
// is added before comparing.
TEST_F(StepTestWindowTest, TheInfoWindowShowsWhatGwtoolPrints) {
    const std::string list = http.Url("/list/index.html");
    // step is the gwtool test step name that matches button. region, entries and compose fill
    // RLlist, RLlisttitle and Urlfile. The <ol> region does not occur in kList, and the last case
    // puts <%title%> inside href with no composition.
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
    // The rule is rewritten before Open() on each pass, so every editor loads the current case's
    // columns and no text left in a previous editor carries over.
    for (const auto& c : cases) {
        SetRule(list, c.region, c.entries, c.compose);
        auto editor = Open();
        Control<QPushButton>(*editor, c.button)->click();
        InfoWindow* window = OpenInfoWindow();
        ASSERT_NE(window, nullptr) << c.button;
        EXPECT_EQ(window->windowTitle(), "信息窗");
        // gwtool reads the same rule from the fixture's folder, so both outputs come from one
        // stored rule.
        const auto printed = gwtest::RunProgram(
            "gwtool", {"test", std::to_string(rule), c.step, "--folder", folder.path().string()});
        EXPECT_EQ(printed.exit_code, 0) << printed.err;
        EXPECT_EQ(window->PlainText().toStdString() + "\n", printed.out) << c.button << " " << c.region;
        // Closing the rule editor must also close its info window; the next expectation checks
        // that no info window is left open.
        editor->close();
        EXPECT_EQ(OpenInfoWindow(), nullptr) << "closing the rule window closes the info window";
    }
    // The entries test keeps the first article address, resolved against the list page.
    SetRule(list, "", "<a href=\"<%fileid%>\"><%title%></a>", "");
    auto editor = Open();
    Control<QPushButton>(*editor, "Btn_test_rllisttitle")->click();
    EXPECT_EQ(Text("select testurl from rule_c where id=?", rule), http.Url("/list/a/1.html"));
    // Urllist must still hold the list address: the entries test writes testurl and leaves the
    // list address as it was.
    EXPECT_EQ(Text("select Urllist from rule_c where id=?", rule), list);
}

// The click starts an entries test on /slow, whose handler holds its reply. The click does not
// return while the test runs, so the 300 ms close has to be armed on a timer before clicking.
TEST_F(StepTestWindowTest, ClosingTheInfoWindowEndsTheFetchAndWritesNothingMore) {
    SetRule(http.Url("/slow"), "", "<a href=\"<%fileid%>\"><%title%></a>", "");
    auto editor = Open();
    QTimer::singleShot(300, [] {
        if (InfoWindow* window = OpenInfoWindow()) window->close();
    });
    Control<QPushButton>(*editor, "Btn_test_rllisttitle")->click();
    // Lets the held handler finish now that the click has returned, so the server is not kept
    // busy.
    released = true;
    // Exactly one request reached /slow: closing the window ended the test without a second fetch.
    EXPECT_EQ(slow_requests, 1);
    EXPECT_EQ(OpenInfoWindow(), nullptr);
    // testurl stays empty because the fetch was ended before any entry address could be written.
    EXPECT_EQ(Text("select testurl from rule_c where id=?", rule), "");
}

// What the test input window offered when it opened.
struct InputShown {
    bool opened = false;
    bool address_bar = false;
    QString address, content;
};

// Answers the next test input window with the text and notes what it showed.
void AnswerTestInput(const QString& text, InputShown& shown) {
    QTimer::singleShot(0, [text, &shown] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != "Tfrm_TestIn" || !top->isVisible()) continue;
            auto* address = top->findChild<QLineEdit*>("testin_url");
            auto* content = top->findChild<QPlainTextEdit*>("testin_content");
            // Recorded before the content is replaced, so content is what the window offered
            // rather than the answer typed in.
            shown = {true, address->isVisible(), address->text(), content->toPlainText()};
            content->setPlainText(text);
            top->findChild<QPushButton*>("testin_ok")->click();
        }
    });
}

// The page, paging, cleaning and file tests on the fields as their tabs show them: the same lines
// as gwtool test on the stored fields, and the test input window in the form each test asks for.
TEST_F(StepTestWindowTest, TheFieldTestsShowWhatGwtoolPrints) {
    // Used both as the stored testurl and as the answer where a test wants an address. The address
    // form must show it in its content box; the page form shows it pre-filled in the address bar.
    const std::string test_address = "http://127.0.0.1/news/123.html";
    const std::map<std::string, std::string> page{{"pagesname", "详情"},
                                                  {"pagesrule", "<@详情@><a id=next href=\"<%fileid%>\">下一页</a><@/详情@>"},
                                                  {"pagesurl", "<@详情@>/show/<%fileid%>?all=1<@/详情@>"}};
    // subpageflag 1 selects paging by region, links and addresses.
    const std::map<std::string, std::string> paging{{"pagesname", "详情"},
                                                    {"spfrompage", "详情"},
                                                    {"subpageflag", "1"},
                                                    {"RLpage", "<div class=pages><%content%></div>"},
                                                    {"RLpageurl", "<a href=\"<%fileid%>\">"},
                                                    {"URLpage", "/a/<%fileid%>"}};
    // subpageflag 2 selects paging split from the address. The start, end and step values are kept
    // as text, with start "01".
    const std::map<std::string, std::string> logic{{"pagesname", "详情"},
                                                   {"spfrompage", "详情"},
                                                   {"subpageflag", "2"},
                                                   {"subpageRL2", "/news/<%fileid%>.html"},
                                                   {"subpagestart", "01"},
                                                   {"subpageend", "10"},
                                                   {"subpagestep", "1"},
                                                   {"subpageurl2", "/news/<%fileid%>_<%step%>.html"}};
    const std::map<std::string, std::string> group{
        {"zhengliname", "组一"}, {"zhengliitem", "<@组一@><%~%><%eq!=1-10%><%=%>0<%~%>1<%=%>one<%~%><@/组一@>"}};
    const std::string pages = "<div class=pages><a href=\"2.html\">2</a><a href=\"3.html\">3</a></div>";
    // The forms follow the expectations below. data has no address bar and needs a selected
    // cleaning group and --name 组一. page_form pre-fills the address bar with testurl. address
    // pre-fills the content with testurl and has no address bar. page_no_default shows an empty
    // address bar and needs --name 详情.
    enum Form { data, page_form, address, page_no_default };
    struct Case {
        const char* tab;
        const char* button;
        const char* step;
        std::map<std::string, std::string> columns;
        std::string input;
        Form form;
    } cases[] = {
        {"Tab_pages", "Btn_test_page", "page-rule", page, "<a id=next href=\"p2.html\">下一页</a>", page_no_default},
        {"Tab_pages", "Btn_test_pagesurl", "page-address", page, "<a id=next href=\"p2.html\">下一页</a>", page_no_default},
        {"Tab_pages", "Btn_test_pagesurl", "page-address", page, "<p>none</p>", page_no_default},
        {"Tab_subpage", "Btn_test_rlpage", "paging-area", paging, pages, page_form},
        {"Tab_subpage", "Btn_test_subpage", "paging-links", paging, pages, page_form},
        {"Tab_subpage", "Btn_test_urlpage", "paging-addresses", paging, pages, page_form},
        {"Tab_subpage", "Btn_test_subpagerl2", "logic-split", logic, test_address, address},
        {"Tab_subpage", "Btn_test_subpage2", "logic-paging", logic, test_address, address},
        {"Tab_zhengli", "Btn_test_zl", "cleaning", group, "11", data},
        {"Tab_zhengli", "Btn_test_zl", "cleaning", group, "1", data},
        {"Tab_down", "Btn_test_down", "files", {{"filedownsign", "src\r\ndata-src"}, {"filetype", "jpg"}},
         "<img data-src=\"http://127.0.0.1/a.jpg\"><img src=\"b.jpg\">", page_form},
    };
    {
        // Scoped so this editor is destroyed before the cases open their own. All 14 Btn_test_
        // buttons must carry the same tooltip.
        auto editor = Open();
        int buttons = 0;
        for (const QPushButton* button : editor->findChildren<QPushButton*>()) {
            if (!button->objectName().startsWith("Btn_test_")) continue;
            ++buttons;
            EXPECT_EQ(button->toolTip(), "单击测试本规则") << button->objectName().toStdString();
        }
        EXPECT_EQ(buttons, 14);
    }
    const std::string input_file = (folder.path() / "input.html").string();
    for (const auto& c : cases) {
        // Columns are never reset between cases, so a later case still sees earlier cases'
        // columns. Only testurl is rewritten each time, so every form starts from the same
        // address.
        db->Execute("update rule_c set testurl=? where id=?", test_address, rule);
        for (const auto& [column, value] : c.columns)
            db->Execute("update rule_c set " + column + "=? where id=?", value, rule);
        auto editor = Open();
        editor->Tabs()->setCurrentWidget(Control(*editor, c.tab));
        // The cleaning test runs on the selected group, so the first entry of the group list is
        // made current before clicking.
        if (c.form == data) Control<QListWidget>(*editor, "Lzlnames")->setCurrentRow(0);
        InputShown shown;
        // Armed before the click, because the click opens the modal input window and only returns
        // after it is answered.
        AnswerTestInput(QString::fromStdString(c.input), shown);
        Control<QPushButton>(*editor, c.button)->click();
        const std::string label = std::string(c.button) + " " + c.input;
        EXPECT_TRUE(shown.opened) << label;
        EXPECT_EQ(shown.address_bar, c.form == page_form || c.form == page_no_default) << label;
        if (c.form == page_form || c.form == page_no_default) {
            EXPECT_EQ(shown.address.toStdString(), c.form == page_form ? test_address : "") << label;
        }
        EXPECT_EQ(shown.content.toStdString(), c.form == address ? test_address : "") << label;

        InfoWindow* window = OpenInfoWindow();
        ASSERT_NE(window, nullptr) << label;
        // Binary and trunc write exactly the answered text, with no newline translation and no
        // tail left from a longer earlier input. gwtool --page then reads the same page the window
        // was given.
        std::ofstream(input_file, std::ios::binary | std::ios::trunc) << c.input;
        std::vector<std::string> args{"test", std::to_string(rule), c.step, "--page", input_file, "--folder",
                                      folder.path().string()};
        if (c.form == page_no_default) args.insert(args.end(), {"--name", "详情"});
        if (c.form == data) args.insert(args.end(), {"--name", "组一"});
        const auto printed = gwtest::RunProgram("gwtool", args);
        EXPECT_EQ(printed.exit_code, 0) << printed.err;
        // Guards against both outputs being empty, which would otherwise pass the equality that
        // follows.
        EXPECT_NE(printed.out, "") << label;
        EXPECT_EQ(window->PlainText().toStdString() + "\n", printed.out) << label;
        editor->close();
    }
}

// A test refused by a message box shows no info window; the cleaning test puts the focus on the
// first rule without a search text.
TEST_F(StepTestWindowTest, FieldTestsRefuseWithTheirMessages) {
    db->Execute("update rule_c set pagesname=? where id=?", std::string("详情"), rule);
    auto editor = Open();
    editor->Tabs()->setCurrentWidget(Control(*editor, "Tab_pages"));
    // A blank page name and a named page without a page-address rule are each refused with their
    // own message. Each click must add exactly one message.
    for (const auto& [name, message] : {std::pair<QString, std::string>{" ", "请选择需要测试的页面"},
                                        {"详情", "“详情”无下级页面网址规则"}}) {
        Control<QLineEdit>(*editor, "pagesname")->setText(name);
        const std::size_t before = messages.size();
        Control<QPushButton>(*editor, "Btn_test_page")->click();
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back(), message);
    }
    editor->close();

    // subpageend "1.5" is not a whole number. The split step still runs first and shows its result
    // before the paging step is refused.
    db->Execute("update rule_c set pagesname=?, subpageflag=2, spfrompage=?, subpageRL2=?, subpagestart=?, "
                "subpageend=?, subpageurl2=?, testurl=? where id=?",
                std::string("详情"), std::string("详情"), std::string("/news/<%fileid%>.html"), std::string("01"),
                std::string("1.5"), std::string("/n/<%fileid%>_<%step%>"), std::string("http://127.0.0.1/news/5.html"),
                rule);
    editor = Open();
    editor->Tabs()->setCurrentWidget(Control(*editor, "Tab_subpage"));
    InputShown shown;
    AnswerTestInput("http://127.0.0.1/news/5.html", shown);
    Control<QPushButton>(*editor, "Btn_test_subpage2")->click();
    EXPECT_EQ(messages.back(), "分页增量结束编号必须为数字");
    ASSERT_NE(OpenInfoWindow(), nullptr);
    // With testurl /news/5.html and split rule /news/<%fileid%>.html, fileid is 5. That split
    // result is printed, followed by an 88-character = separator, before the refusal.
    EXPECT_EQ(OpenInfoWindow()->PlainText().toStdString(),
              ">>网址分解分页地址（<%fileid%>）：\n5\n" + std::string(88, '=') + "\n");
    editor->close();

    editor = Open();
    editor->Tabs()->setCurrentWidget(Control(*editor, "Tab_zhengli"));
    // One group with two empty replacement rules. Only the first rule then gets the search text
    // "a", so the second rule is the first one without search text.
    Control<QPushButton>(*editor, "Btn_zl_add")->click();
    Control<QPushButton>(*editor, "Btn_zl_addrule")->click();
    Control<QPushButton>(*editor, "Btn_zl_addrule")->click();
    auto* grid = Control<QTableWidget>(*editor, "zlitems");
    grid->item(0, 0)->setText("a");
    // The focus starts in row 0, column 1, so the move checked below comes from the refusal and
    // not from the setup.
    grid->setCurrentCell(0, 1);
    const std::size_t shown_before = messages.size();
    Control<QPushButton>(*editor, "Btn_test_zl")->click();
    ASSERT_EQ(messages.size(), shown_before + 1);
    EXPECT_EQ(messages.back(), "原文代码不能为空，请修改第2条替换规则");
    // The refusal moves the focus to row index 1, column 0: the search cell of the rule the
    // message numbers as 2.
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(OpenInfoWindow(), nullptr);

    // Cancelling the input ends the test without a line.
    grid->item(1, 0)->setText("b");
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "Tfrm_TestIn" && top->isVisible())
                top->findChild<QPushButton*>("testin_cancel")->click();
    });
    const std::size_t before = messages.size();
    Control<QPushButton>(*editor, "Btn_test_zl")->click();
    EXPECT_EQ(messages.size(), before);
    EXPECT_EQ(OpenInfoWindow(), nullptr);
}

// The data item test on pasted source: the item as the tab shows it, unsaved.
TEST_F(StepTestWindowTest, TheDataItemTestShowsEachStageOfTheValue) {
    // The group replaces each "," with nothing. With page "<b>a,1</b> ...", "a,1" becomes "a1" in
    // the cleaning stage.
    db->Execute("update rule_c set zhengliname=?, zhengliitem=? where id=?", std::string("去逗号"),
                store::WriteCleaningGroup("", "", "去逗号", {{",", ""}}), rule);
    // The closing separator ends in CR LF: an empty line follows it.
    const std::string eq = std::string(88, '=') + "\n\n";
    const QString page = "<b>a,1</b> <b> b&amp;2 </b>";
    struct Case {
        // many collects every match, trim strips each match, decode turns entities back into text,
        // and group names the cleaning group chosen in itemglz.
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
        // findText gives -1 for text not in the list, and setCurrentIndex(-1) leaves the combo box
        // with no current item.
        group->setCurrentIndex(group->findText(c.group));
        // Only the content box is answered here; the address bar is not touched. page is captured
        // by value because the lambda runs after this statement.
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
    // The first link is upper-case <A ...>...</A> and the second lower-case, so the case switch
    // decides whether one or both match.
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
    // Only a rule is set and the source is left empty, which is refused with a message.
    RuleTestWindow window;
    Control<QPlainTextEdit>(window, "test_rule")->setPlainText("<b>");
    Control<QPushButton>(window, "test_run")->click();
    EXPECT_EQ(messages.back(), "源码或规则不能为空");
}

}  // namespace
}  // namespace gw::ui
