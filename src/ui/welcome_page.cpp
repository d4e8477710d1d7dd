/*
 * Builds the welcome tab widget in one of two forms. The text form shows welcome.html from the
 * program folder in a QTextBrowser, or a plain greeting when that file is missing. When built with
 * Qt WebEngine and a browser is asked for, the view loads the page from the update server named in
 * the INI file. It then checks that the page body contains a marker phrase and falls back to the
 * local page when it does not. first_loaded is called at most once, after the first finished load
 * has been checked.
 */
#include "ui/welcome_page.h"

#include <QFile>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include "store/ini_file.h"

#ifdef GW_WITH_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QPointer>

#include <memory>
#endif

namespace gw::ui {
namespace {

// Compared against the lower-cased page body, so the match ignores case; the marker itself must
// stay in lower case.
constexpr const char* kMarker = "welcome to gleanwright";

QUrl LocalPage(const std::filesystem::path& folder) {
    return QUrl::fromLocalFile(QString::fromStdString((folder / kWelcomePageName).string()));
}

QWidget* NewTextView(const std::filesystem::path& folder) {
    auto* view = new QTextBrowser;
    view->setObjectName("Webinfo");
    // Links in the page open in the system browser instead of inside the view.
    view->setOpenExternalLinks(true);
    const QUrl page = LocalPage(folder);
    if (QFile::exists(page.toLocalFile())) {
        view->setSource(page);
    } else {
        view->setPlainText("Welcome to Gleanwright");
    }
    return view;
}

#ifdef GW_WITH_WEBENGINE
// The maker's page on the update server, or an empty address when none is configured.
QUrl RemotePage(const std::filesystem::path& ini) {
    QUrl url(QString::fromStdString(store::IniReadString(ini, "update", "base", "")).trimmed());
    const QString scheme = url.scheme().toLower();
    // Only an http or https address with a host is accepted; anything else gives an empty URL, and
    // the local page is used.
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) return {};
    // An absolute path replaces any path the base address had, so a base with path /app/ still
    // yields /update/welcome.html on the same host.
    return url.resolved(QUrl("/update/welcome.html"));
}

// The folder's own welcome page, or the same plain greeting as the text view when the folder has
// none (the engine would show its "file not found" page instead).
void ShowLocalPage(QWebEngineView* view, const QUrl& local) {
    if (QFile::exists(local.toLocalFile())) {
        view->setUrl(local);
    } else {
        view->setHtml("<p>Welcome to Gleanwright</p>");
    }
}

QWidget* NewBrowserView(const std::filesystem::path& folder, const std::filesystem::path& ini,
                        std::function<void()> first_loaded) {
    auto* view = new QWebEngineView;
    view->setObjectName("Webinfo");
    const QUrl local = LocalPage(folder);
    const QUrl remote = RemotePage(ini);
    // The callback is kept in shared storage so that every handler copy sees the same one;
    // call_once empties it before calling, so any later call finds it empty and does nothing.
    const auto loaded = std::make_shared<std::function<void()>>(std::move(first_loaded));
    const auto call_once = [loaded] {
        if (!*loaded) return;
        const std::function<void()> call = std::move(*loaded);
        *loaded = nullptr;
        call();
    };
    if (remote.isEmpty()) {
        // Without a remote page, the first finished load triggers the callback, whether it
        // succeeded or not.
        QObject::connect(view, &QWebEngineView::loadFinished, view, [call_once](bool) { call_once(); });
        ShowLocalPage(view, local);
        return view;
    }
    auto checked = std::make_shared<bool>(false);
    QObject::connect(view, &QWebEngineView::loadFinished, view, [view, local, checked, call_once](bool) {
        // Only the first finished load is examined; the local fallback loaded afterwards is not
        // checked again and cannot trigger a second call.
        if (*checked) return;
        *checked = true;
        // The script result arrives later; the guarded pointer is null by then if the view has
        // been destroyed.
        QPointer<QWebEngineView> alive(view);
        view->page()->runJavaScript("document.body ? document.body.innerHTML : ''",
                                    [alive, local, call_once](const QVariant& body) {
                                        // A failed remote load, whose body lacks the marker, also
                                        // falls back to the local page.
                                        if (alive && !body.toString().toLower().contains(kMarker))
                                            ShowLocalPage(alive, local);
                                        call_once();
                                    });
    });
    view->setUrl(remote);
    return view;
}
#endif

}  // namespace

QWidget* NewWelcomeView(const std::filesystem::path& folder, const std::filesystem::path& ini, bool browser,
                        std::function<void()> first_loaded) {
#ifdef GW_WITH_WEBENGINE
    if (browser) return NewBrowserView(folder, ini, std::move(first_loaded));
#else
    // Without the engine, the callback is still delivered, queued so that it runs from the event
    // loop after the view has been returned.
    if (browser && first_loaded) QTimer::singleShot(0, std::move(first_loaded));
#endif
    return NewTextView(folder);
}

}  // namespace gw::ui
