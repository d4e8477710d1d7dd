/*
 * Implements the login browser and the process-wide browser session behind it. When built with Qt
 * WebEngine, one off-the-record profile is created on first use and shared by every BrowserWindow.
 * The add and remove signals of its cookie store mirror each cookie into a QNetworkCookieJar,
 * which BrowserCookies queries by address. Without WebEngine, the view is a notice label and the
 * user-agent and cookie queries return empty strings. OpenBrowserWindow runs the dialog modally
 * and returns only non-empty cookie text that was taken before OK.
 */
#include "ui/browser_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>


#ifdef GW_WITH_WEBENGINE
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QWebEngineCookieStore>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif

namespace gw::ui {
namespace {

constexpr const char* kLoginHint = "请在登录网站时选择自动登录或最长的登录有效期";

#ifdef GW_WITH_WEBENGINE
// The browser's profile for the whole process, kept off the record so that every cookie it holds
// has passed through cookieAdded (a stored profile's old cookies are never announced), and the
// jar those signals keep, which answers which cookies belong to an address.
struct BrowserSession {
    QWebEngineProfile* profile = nullptr;
    QNetworkCookieJar jar;
};

// Created on first call and never deleted; the profile's parent is the application object, which
// owns it from then on.
BrowserSession& Session() {
    static BrowserSession* session = [] {
        auto* created = new BrowserSession;
        // A profile constructed without a storage name is off the record.
        created->profile = new QWebEngineProfile(qApp);
        QWebEngineCookieStore* store = created->profile->cookieStore();
        // The jar is the connection context, so the forwarding stops if the jar is destroyed.
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, &created->jar,
                         [created](const QNetworkCookie& cookie) { created->jar.insertCookie(cookie); });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, &created->jar,
                         [created](const QNetworkCookie& cookie) { created->jar.deleteCookie(cookie); });
        return created;
    }();
    return *session;
}

#endif

}  // namespace

QString BrowserUserAgent() {
#ifdef GW_WITH_WEBENGINE
    return Session().profile->httpUserAgent();
#else
    return {};
#endif
}

QString BrowserCookies(const QUrl& address) {
#ifdef GW_WITH_WEBENGINE
    QStringList pairs;
    // The jar picks the cookies that match the address's host, path and scheme; cookies a=1 and
    // b=2 give "a=1; b=2".
    for (const QNetworkCookie& cookie : Session().jar.cookiesForUrl(address))
        pairs << QString::fromUtf8(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
    return pairs.join("; ");
#else
    (void)address;
    return {};
#endif
}

BrowserWindow::BrowserWindow(const QString& kind, const QString& start_address, QWidget* parent)
    : QDialog(parent), kind_(kind), start_address_(start_address) {
    setObjectName("TFrm_webview");
    setWindowTitle("网站浏览窗");
    resize(960, 680);

    auto* address_row = new QHBoxLayout;
    address_row->addWidget(new QLabel("网址："));
    address_ = new QLineEdit;
    address_->setObjectName("Eurl");
    address_row->addWidget(address_, 1);
    auto* go = new QPushButton("转到");
    go->setObjectName("Btn_go");
    address_row->addWidget(go);
    connect(go, &QPushButton::clicked, this, &BrowserWindow::Navigate);
    connect(address_, &QLineEdit::returnPressed, this, &BrowserWindow::Navigate);

    cookie_panel_ = new QWidget;
    cookie_panel_->setObjectName("Pancookies");
    auto* cookie_layout = new QVBoxLayout(cookie_panel_);
    cookie_layout->setContentsMargins(0, 0, 0, 0);
    cookies_ = new QPlainTextEdit;
    cookies_->setObjectName("Mcookies");
    cookies_->setMaximumHeight(90);
    cookie_layout->addWidget(cookies_);
    // The panel stays hidden until 获取cookies is pressed.
    cookie_panel_->hide();

    auto* button_row = new QHBoxLayout;
    button_row->addWidget(new QLabel(kLoginHint), 1);
    take_ = new QPushButton("获取cookies");
    take_->setObjectName("Btn_getcookies");
    // The button is disabled until a page finishes loading, and again whenever a new load starts.
    take_->setEnabled(false);
    auto* cancel = new QPushButton("取消");
    cancel->setObjectName("Btn_cancel");
    auto* ok = new QPushButton("确定");
    ok->setObjectName("Btn_ok");
    button_row->addWidget(take_);
    button_row->addWidget(cancel);
    button_row->addWidget(ok);
    connect(take_, &QPushButton::clicked, this, &BrowserWindow::TakeCookies);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

#ifdef GW_WITH_WEBENGINE
    auto* view = new QWebEngineView;
    view->setObjectName("WebBrowser");
    // The page uses the shared profile, so logins persist between windows for the life of the
    // process and their cookies reach the jar.
    auto* page = new QWebEnginePage(Session().profile, view);
    view->setPage(page);
    // A pop-up (a log-in page's own window, say) is shown in this browser instead.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    connect(page, &QWebEnginePage::newWindowRequested, view,
            [view](QWebEngineNewWindowRequest& request) { view->setUrl(request.requestedUrl()); });
    connect(view, &QWebEngineView::loadStarted, this, [this] {
        // A new load clears the cookies taken for the previous page.
        cookies_->clear();
        take_->setEnabled(false);
    });
    // The button is enabled even when the load failed, because loadFinished's success flag is
    // ignored.
    connect(view, &QWebEngineView::loadFinished, this, [this] { take_->setEnabled(true); });
    connect(view, &QWebEngineView::urlChanged, this, [this](const QUrl& url) { address_->setText(url.toString()); });
    view_ = view;
#else
    auto* missing = new QLabel("本版本不含内嵌浏览器。");
    missing->setAlignment(Qt::AlignCenter);
    view_ = missing;
#endif

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(address_row);
    layout->addWidget(view_, 1);
    layout->addWidget(cookie_panel_);
    layout->addLayout(button_row);
}

BrowserWindow::~BrowserWindow() = default;

QString BrowserWindow::CookieText() const { return cookies_->toPlainText(); }

void BrowserWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The start address is loaded only on the first show; later shows keep the current page.
    if (started_) return;
    started_ = true;
    address_->setText(start_address_);
    LoadAddress(QUrl::fromUserInput(start_address_));
}

// fromUserInput accepts loose input; a bare host name becomes an http address.
void BrowserWindow::Navigate() { LoadAddress(QUrl::fromUserInput(address_->text().trimmed())); }

void BrowserWindow::LoadAddress(const QUrl& address) {
    // Input that yields no valid URL, such as an empty box, is ignored.
    if (!address.isValid()) return;
#ifdef GW_WITH_WEBENGINE
    // In this build, view_ is always the QWebEngineView created in the constructor.
    static_cast<QWebEngineView*>(view_)->setUrl(address);
#endif
}

void BrowserWindow::TakeCookies() {
    cookie_panel_->show();
#ifdef GW_WITH_WEBENGINE
    // Uses the URL of the page actually shown, which may differ from an edited address box.
    // Without the browser, the panel appears but stays empty.
    cookies_->setPlainText(BrowserCookies(static_cast<QWebEngineView*>(view_)->url()));
#endif
}

std::optional<QString> OpenBrowserWindow(QWidget* parent, const QString& kind, const QString& start_address) {
    BrowserWindow window(kind, start_address, parent);
    if (window.exec() != QDialog::Accepted) return std::nullopt;
    // "确定" without cookies must not erase the ones the rule holds.
    const QString text = window.CookieText().trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace gw::ui
