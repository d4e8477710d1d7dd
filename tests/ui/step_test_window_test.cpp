// The collection rule window's list tests: the info window shows the lines gwtool test prints for
// the same rule and page, keeps the test address, and closing it ends a running fetch.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "editor_fixture.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "ui/collection_rule_editor.h"
#include "ui/info_window.h"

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

}  // namespace
}  // namespace gw::ui
