/*
 * Builds and pictures windows that the main window would otherwise open itself: the base settings,
 * both article lists, the browser on the first collection rule's list address, the update window,
 * and the step tests of the first collection rule. Each window is built on the stack with the main
 * window as parent, shown without a modal loop, given a few rounds of event processing, saved
 * through SaveScreenshot and dropped at the end of its scope. Where a step opens a window with a
 * loop of its own, a zero-delay timer queued beforehand finds that window among the top-level
 * widgets, fills or clicks it, pictures it and presses its 测试 button.
 */
#include "ui/screenshot_windows.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <exception>
#include <string>

#include "store/ini_file.h"
#include "ui/article_list_window.h"
#include "ui/base_settings_window.h"
#include "ui/browser_window.h"
#include "ui/collection_rule_editor.h"
#include "ui/info_window.h"
#include "ui/item_editors.h"
#include "ui/rule_test_window.h"
#include "engine/product.h"
#include "ui/screenshot_tour.h"
#include "ui/update_window.h"
#include "ui/work_window.h"

namespace gw::ui {
namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The first list address of the first collection rule: a page of the demo site.
QString FirstListAddress(WorkWindow& work) {
    // Urllist holds one address per line; only the text before the first CR or LF is kept,
    // trimmed. With a single line, find_first_of gives npos and substr keeps the whole text. A
    // query that finds no rule, or one that throws, gives an empty address.
    try {
        auto query = work.Database().Query("select Urllist from rule_c order by id limit 1");
        if (!query.Next()) return {};
        const std::string list = query.Text(0);
        return QString::fromStdString(list.substr(0, list.find_first_of("\r\n"))).trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

void SaveSettingsAndListWindows(WorkWindow& work, const QString& dir) {
    {
        // Shown without its modal loop and dropped without "确定": the tour changes nothing.
        BaseSettingsWindow settings(work.Database(), work.CurrentSettings(), store::IniPath(work.Updates().folder),
                                    {}, &work);
        settings.show();
        Settle();
        SaveScreenshot(&settings, dir, "settings");
    }
    // The settings window's scope has ended by here, so it is destroyed before either list window
    // is built.
    const struct {
        ArticleListKind kind;
        const char* name;
    } lists[] = {{ArticleListKind::unpublished, "list-unpublished"}, {ArticleListKind::published, "list-published"}};
    for (const auto& list : lists) {
        ArticleListWindow window(work.Database(), list.kind, &work);
        window.show();
        Settle();
        SaveScreenshot(&window, dir, list.name);
    }
}

void SaveBrowserWindow(WorkWindow& work, const QString& dir) {
    BrowserWindow window(kBrowserKindCollection, FirstListAddress(work), &work);
    window.show();
    // The page is loaded when "获取cookies" is enabled; a browserless build shows its note at once.
    auto* take = window.findChild<QPushButton*>("Btn_getcookies");
    // The wait is capped at 15 seconds, and each pass waits up to 50 ms for events. When the
    // button is missing, the loop does not run at all.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (take && !take->isEnabled() && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // TakeCookies runs whether or not the button became enabled in time.
    window.TakeCookies();
    Settle();
    SaveScreenshot(&window, dir, "browser");
}

void SaveUpdateWindow(WorkWindow& work, const QString& dir) {
    // The demo folder names no update base: the window shows its check failing, and nothing is
    // contacted.
    updater::UpdaterCommand command;
    command.mode = updater::ProgramUpdateMode;
    command.channel = engine::kUpdateChannel;
    UpdateWindow window(command, work.Updates().folder, &work);
    window.show();
    // The check is started before the picture is taken, so the window shows the check's outcome
    // rather than its opening state.
    window.RunCheck();
    Settle();
    SaveScreenshot(&window, dir, "update");
}

}  // namespace gw::ui

namespace gw::ui {

void SaveStepTestWindows(WorkWindow& work, const QString& dir) {
    std::unique_ptr<ItemEditorFrame> frame = MakeItemEditor(&work, work.Database(), store::ItemKind::cj);
    auto* editor = qobject_cast<CollectionRuleEditor*>(frame.get());
    // The whole step test stops here when the frame is not a collection rule editor, fails to
    // load, or has no current item; none of its pictures are saved then.
    if (!editor || !frame->Load() || editor->CurrentItemId() == 0) return;
    frame->show();
    Settle();
    // The list test also keeps the first article's address, which the item test then fetches.
    editor->RunListTest(engine::ListTestStep::entries);
    Settle();
    if (InfoWindow* info = OpenInfoWindow()) SaveScreenshot(info, dir, "info-list");

    if (auto* items = frame->findChild<QWidget*>("Tab_items")) frame->Tabs()->setCurrentWidget(items);
    auto* list = frame->findChild<QListWidget*>("userparalist");
    // When there is no data item list, or it is empty, every remaining test is skipped.
    if (!list || list->count() == 0) return;
    const auto named = list->findItems("正文", Qt::MatchExactly);
    // The item named 正文 is tested when present, and the first item otherwise.
    list->setCurrentItem(named.isEmpty() ? list->item(0) : named.front());
    Settle();
    // This timer is queued before the test button is clicked, so it fires during event processing
    // while that click is running, which may be inside the input window's own loop. It finds the
    // visible Tfrm_TestIn, fetches the page into it, pictures it and presses 测试 so the test can
    // continue.
    QTimer::singleShot(0, frame.get(), [dir] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != "Tfrm_TestIn" || !top->isVisible()) continue;
            if (auto* fetch = top->findChild<QPushButton*>("testin_fetch")) fetch->click();
            Settle();
            SaveScreenshot(top, dir, "testinput");
            if (auto* ok = top->findChild<QPushButton*>("testin_ok")) ok->click();
        }
    });
    if (auto* test = frame->findChild<QPushButton*>("Btn_test_item")) test->click();
    Settle();
    if (InfoWindow* info = OpenInfoWindow()) SaveScreenshot(info, dir, "info-item");
    CloseInfoWindow();

    // The cleaning test of a new group with the default rules: its input window has no address bar.
    if (auto* groups = frame->findChild<QWidget*>("Tab_zhengli")) frame->Tabs()->setCurrentWidget(groups);
    if (auto* add = frame->findChild<QPushButton*>("Btn_zl_add")) add->click();
    if (auto* presets = frame->findChild<QToolButton*>("TB13")) presets->click();
    Settle();
    // This follows the same pattern as the item test, but the cleaning test's input window gets
    // fixed sample HTML instead of a fetched page.
    QTimer::singleShot(0, frame.get(), [dir] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != "Tfrm_TestIn" || !top->isVisible()) continue;
            if (auto* content = top->findChild<QPlainTextEdit*>("testin_content"))
                content->setPlainText("<p class=\"lead\">老街修缮工程<script>track();</script>进入收尾阶段。</p>\n"
                                      "<p><a href=\"/2026/1201.html\">冬季供暖</a>工作全面启动。</p>");
            Settle();
            SaveScreenshot(top, dir, "testinput-data");
            if (auto* ok = top->findChild<QPushButton*>("testin_ok")) ok->click();
        }
    });
    if (auto* test = frame->findChild<QPushButton*>("Btn_test_zl")) test->click();
    Settle();
    if (InfoWindow* info = OpenInfoWindow()) SaveScreenshot(info, dir, "info-cleaning");
    CloseInfoWindow();

    // No timer is needed here: the fields are filled and the run button is clicked before the
    // window is shown. The findChild results are used without a null check, so these object names
    // must exist.
    RuleTestWindow rule_test(&work);
    rule_test.findChild<QPlainTextEdit*>("test_rule")->setPlainText("<li><a href=\"<%fileid%>\"><%title%></a></li>");
    rule_test.findChild<QPlainTextEdit*>("test_source")
        ->setPlainText("<ul>\n<li><a href=\"2026/1202.html\">老街修缮工程进入收尾阶段</a></li>\n"
                       "<li><a href=\"2026/1201.html\">冬季供暖工作全面启动</a></li>\n</ul>");
    rule_test.findChild<QPushButton*>("test_run")->click();
    rule_test.show();
    Settle();
    SaveScreenshot(&rule_test, dir, "ruletest");
}

}  // namespace gw::ui
