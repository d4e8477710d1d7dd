/*
 * Implements the test input dialog: a prompt, an optional address row that fetches a page into the
 * content editor through the caller's fetcher, and 测试 and 取消 buttons that accept or reject the
 * dialog. Callers fill it with SetAddress and SetContent, run it, and read Content afterwards.
 */
#include "ui/test_input_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/message_service.h"

namespace gw::ui {

TestInputWindow::TestInputWindow(const QString& prompt, bool address_bar, PageFetcher fetch, QWidget* parent)
    : QDialog(parent), fetch_(std::move(fetch)) {
    setObjectName("Tfrm_TestIn");
    setWindowTitle("规则测试");
    auto* header = new QLabel(prompt, this);
    header->setObjectName("testin_header");
    header->setWordWrap(true);

    address_row_ = new QWidget(this);
    address_ = new QLineEdit(address_row_);
    address_->setObjectName("testin_url");
    auto* get = new QPushButton("采集源代码", address_row_);
    get->setObjectName("testin_fetch");
    // No button here is auto-default, so pressing Enter in the address line does not press any
    // button.
    get->setAutoDefault(false);
    connect(get, &QPushButton::clicked, this, &TestInputWindow::Fetch);
    auto* address_line = new QHBoxLayout(address_row_);
    address_line->setContentsMargins(0, 0, 0, 0);
    address_line->addWidget(new QLabel("网址栏：", address_row_));
    address_line->addWidget(address_, 1);
    address_line->addWidget(get);
    // The row is built in every case and only hidden, so SetAddress and Fetch still work on its
    // controls when it is not shown.
    address_row_->setVisible(address_bar);

    content_ = new QPlainTextEdit(this);
    content_->setObjectName("testin_content");
    content_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* run = new QPushButton("测试", this);
    run->setObjectName("testin_ok");
    run->setAutoDefault(false);
    connect(run, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton("取消", this);
    cancel->setObjectName("testin_cancel");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(address_row_);
    layout->addWidget(content_, 1);
    layout->addLayout(buttons);
    resize(720, 480);
}

void TestInputWindow::SetAddress(const QString& address) { address_->setText(address); }
void TestInputWindow::SetContent(const QString& text) { content_->setPlainText(text); }
QString TestInputWindow::Content() const { return content_->toPlainText(); }

void TestInputWindow::Fetch() {
    const QString address = address_->text().trimmed();
    // An empty or all-blank address, or a missing fetcher, makes the click do nothing.
    if (address.isEmpty() || !fetch_) return;
    // The fetch runs synchronously under a wait cursor. The cursor is restored before any warning
    // appears, and on failure the editor keeps its previous text.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<QString> page = fetch_(address);
    QApplication::restoreOverrideCursor();
    if (!page) {
        ShowWarning(this, "访问网页失败：" + address);
        return;
    }
    content_->setPlainText(*page);
}

}  // namespace gw::ui
