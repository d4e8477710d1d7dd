// The browser window against a log-in page on 127.0.0.1: the HttpOnly cookie it sets is handed
// over with the others, a pop-up opens in the main browser, and the user agent the browser sends
// is the one the settings window copies.
#include "ui/browser_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#ifdef GW_WITH_WEBENGINE
#include <QWebEngineView>
#endif

#include <chrono>
#include <functional>
#include <mutex>

#include "support/http_server.h"

namespace gw::ui {
namespace {

#ifdef GW_WITH_WEBENGINE

// Runs the Qt event loop in slices of up to 20 ms until done returns true, or returns false once
// at_most has passed; the web engine only makes progress while events are processed.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds at_most = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + at_most;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A local server gives three pages: /login records the User-Agent it received and sets an HttpOnly
// cookie and a plain one, /popup opens /second from a script, and /second is a plain page.
class BrowserWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/login", [this](const httplib::Request& request, httplib::Response& response) {
            {
                // The handler and the test both touch agent, so each reads or writes it under this
                // mutex.
                std::lock_guard lock(mutex);
                agent = request.get_header_value("User-Agent");
            }
            response.set_header("Set-Cookie", "sid=s3cr3t; Path=/; HttpOnly");
            // A second Set-Cookie header in the same answer, so the window has to hand over two
            // cookies.
            response.headers.emplace("Set-Cookie", "theme=dark; Path=/");
            response.set_content("<html><body>logged in</body></html>", "text/html");
        });
        server.server().Get("/popup", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><script>window.open('/second');</script></body></html>", "text/html");
        });
        server.server().Get("/second", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body>second</body></html>", "text/html");
        });
        server.Start();
    }

    gwtest::TestHttpServer server;
    std::mutex mutex;
    std::string agent;
};

// OpenBrowserWindow runs the window modally, so a timer firing every 50 ms inside that modal loop
// plays the user.
TEST_F(BrowserWindowTest, TheHttpOnlyLoginCookieIsHandedOver) {
    std::optional<QString> taken;
    QTimer driver;
    // Plays the user: waits for the page, takes the cookies until both are there, then 确定.
    QObject::connect(&driver, &QTimer::timeout, [&driver] {
        auto* window = qobject_cast<BrowserWindow*>(QApplication::activeModalWidget());
        if (!window) return;
        auto* take = window->findChild<QPushButton*>("Btn_getcookies");
        if (!take->isEnabled()) return;
        take->click();
        if (window->CookieText().contains("sid=") && window->CookieText().contains("theme=")) {
            driver.stop();
            window->findChild<QPushButton*>("Btn_ok")->click();
        }
    });
    driver.start(50);
    // After 60 s any modal window still open is closed, so a page that never loads ends the test
    // instead of hanging it.
    QTimer::singleShot(60000, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    taken = OpenBrowserWindow(nullptr, kBrowserKindCollection, QString::fromStdString(server.Url("/login")));
    ASSERT_TRUE(taken.has_value()) << "the window was not confirmed";
    // The text is split on "; " into name=value pairs; sid must be among them though HttpOnly
    // keeps it from page scripts.
    EXPECT_TRUE(taken->split("; ").contains("sid=s3cr3t")) << taken->toStdString();
    EXPECT_TRUE(taken->split("; ").contains("theme=dark")) << taken->toStdString();
    std::lock_guard lock(mutex);
    // The agent the server received is the one BrowserUserAgent reports, which the settings window
    // copies.
    EXPECT_EQ(agent, BrowserUserAgent().toStdString());
    EXPECT_FALSE(agent.empty());
}

TEST_F(BrowserWindowTest, APopUpOpensInTheMainBrowser) {
    // Shown without a modal loop, so WaitFor keeps the events flowing while the page loads.
    BrowserWindow window(kBrowserKindPublish, QString::fromStdString(server.Url("/popup")));
    window.show();
    auto* view = window.findChild<QWebEngineView*>("WebBrowser");
    ASSERT_NE(view, nullptr);
    // The pop-up loaded in WebBrowser itself once the main view's path is /second.
    EXPECT_TRUE(WaitFor([view] { return view->url().path() == "/second"; })) << view->url().toString().toStdString();
    // Cancelling hands nothing over.
    window.findChild<QPushButton*>("Btn_cancel")->click();
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(BrowserWindowTest, ConfirmingWithoutCookiesKeepsTheRulesOwn) {
    QTimer::singleShot(200, [] {
        if (auto* window = qobject_cast<BrowserWindow*>(QApplication::activeModalWidget()))
            window->findChild<QPushButton*>("Btn_ok")->click();
    });
    // Confirmed before any cookie was taken, the window hands nothing over.
    EXPECT_FALSE(OpenBrowserWindow(nullptr, kBrowserKindPublish, QString::fromStdString(server.Url("/second"))));
}

#endif

}  // namespace
}  // namespace gw::ui
