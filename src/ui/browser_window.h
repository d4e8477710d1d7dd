#pragma once
// "网站浏览窗" (TFrm_webview): an embedded browser in which the user logs in to a source or target
// site by hand; "获取cookies" reads the cookies the browser holds for the page shown (HttpOnly ones
// included) and "确定" hands them to the rule editor that opened it.
#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QUrl;
class QWidget;

namespace gw::ui {

inline constexpr const char* kBrowserKindCollection = "cj";
inline constexpr const char* kBrowserKindPublish = "post";

// Opens the browser window on the address and waits for it. kind: "cj" for a collection rule,
// "post" for a publish rule. Returns the cookie text ("name=value; name2=value2") the user took
// with "确定", or nothing when the window was cancelled or closed, or no cookies were taken: the
// rule's stored cookies are then kept. The caller stores it in the rule's lgcookies or postcookies.
std::optional<QString> OpenBrowserWindow(QWidget* parent, const QString& kind, const QString& start_address);

// The User-Agent the embedded browser sends, from the profile the browser window uses; empty when
// the program was built without the browser.
QString BrowserUserAgent();

// The cookies the embedded browser keeps for the address, in the browser's "name=value; ..." form.
QString BrowserCookies(const QUrl& address);

class BrowserWindow : public QDialog {
    Q_OBJECT
public:
    BrowserWindow(const QString& kind, const QString& start_address, QWidget* parent = nullptr);
    ~BrowserWindow() override;

    const QString& Kind() const { return kind_; }
    // The cookie panel's text, as "确定" hands it over.
    QString CookieText() const;
    // The go button: loads the address box's text.
    void Navigate();
    // "获取cookies": shows the panel with the cookies of the current page.
    void TakeCookies();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadAddress(const QUrl& address);

    QString kind_;
    QString start_address_;
    bool started_ = false;
    QLineEdit* address_ = nullptr;
    QWidget* view_ = nullptr;
    QWidget* cookie_panel_ = nullptr;
    QPlainTextEdit* cookies_ = nullptr;
    QPushButton* take_ = nullptr;
};

}  // namespace gw::ui
