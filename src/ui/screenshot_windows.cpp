#include "ui/screenshot_windows.h"

#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <exception>
#include <string>

#include "store/ini_file.h"
#include "ui/article_list_window.h"
#include "ui/base_settings_window.h"
#include "ui/browser_window.h"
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
    try {
        auto query = work.Database().Query("select Urllist from rule_c order by id limit 1");
        if (!query.executeStep()) return {};
        const std::string list = query.getColumn(0).getString();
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
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (take && !take->isEnabled() && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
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
    window.RunCheck();
    Settle();
    SaveScreenshot(&window, dir, "update");
}

}  // namespace gw::ui
