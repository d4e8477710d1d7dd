/*
 * Asks for the lock password twice, in boxes that accept up to 15 ASCII letters or digits. On
 * confirmation it writes the hash to the base table and then to the settings record. The settings
 * copy changes only after the database write succeeds, so the two agree when it fails. On any
 * refusal the window stays open.
 */
#include "ui/lock_window.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <exception>

#include "store/lock_password.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

constexpr int kMaxPasswordLength = 15;

QLineEdit* NewPasswordBox(const char* name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(kMaxPasswordLength);
    // With the input method off, no composed text reaches the box, so typing stays within the
    // validator's characters.
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Digits and ASCII letters only; anything else typed is dropped.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Za-z]*"), box));
    return box;
}

}  // namespace

LockWindow::LockWindow(store::Connection& db, store::Settings& settings, QWidget* parent)
    : QDialog(parent), db_(db), settings_(settings) {
    setObjectName("Tfrm_lockreg");
    setWindowTitle("锁定设置");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("在此设置锁定密码，用于解锁配置窗口", this));
    auto* form = new QFormLayout;
    pwd1_ = NewPasswordBox("Epwd1", this);
    pwd2_ = NewPasswordBox("Epwd2", this);
    form->addRow("新密码:", pwd1_);
    form->addRow("重复密码:", pwd2_);
    layout->addLayout(form);
    auto* note = new QLabel("(1-15位数字或字母)", this);
    note->setStyleSheet("color: grey");
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("确定", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btn_ok");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton("取消", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btn_cancel");
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &LockWindow::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LockWindow::Confirm() {
    // Trimmed, so surrounding spaces are ignored before the two entries are compared.
    const QString first = pwd1_->text().trimmed();
    const QString second = pwd2_->text().trimmed();
    if (first.size() > kMaxPasswordLength) {
        ShowInformation(this, "密码不能超过15位");
        return;
    }
    // Two empty boxes compare equal, so an empty entry is hashed and stored like any other.
    if (first != second) {
        ShowInformation(this, "两次输入密码不一致");
        return;
    }
    const std::string hash = store::HashLockPassword(first.toStdString());
    try {
        // The statement has no where clause, so every row of base receives the hash.
        db_.Execute("update base set lockpwd=:pwd", hash);
    } catch (const std::exception& failure) {
        // A password that is not in the database would be gone at the next start: it is not set.
        ShowWarning(this, QString::fromUtf8("锁定密码保存失败：") + QString::fromUtf8(failure.what()));
        return;
    }
    settings_.lockpwd = hash;
    accept();
}

}  // namespace gw::ui
