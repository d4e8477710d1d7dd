#pragma once
// The test input window ("规则测试"): the page source a rule test runs on, pasted or fetched
// from an address with the rule's settings.
#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace gw::ui {

// Fetches the page at the address for the content box; nothing when it could not be fetched.
using PageFetcher = std::function<std::optional<QString>(const QString& address)>;

class TestInputWindow : public QDialog {
    Q_OBJECT
public:
    TestInputWindow(const QString& prompt, bool address_bar, PageFetcher fetch, QWidget* parent = nullptr);

    void SetAddress(const QString& address);
    void SetContent(const QString& text);
    QString Content() const;

private:
    void Fetch();

    QWidget* address_row_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPlainTextEdit* content_ = nullptr;
    PageFetcher fetch_;
};

}  // namespace gw::ui
