/*
 * Builds the editor for an automatic list address: an editable address memo whose every change
 * regenerates a read-only preview of the first 50 generated addresses, and an OK that is refused
 * while the address fails the list-address syntax check. EditAutoListAddress runs the dialog
 * modally and returns the trimmed address.
 */
#include "ui/auto_list_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "rules/auto_list.h"
#include "rules/text.h"
#include "ui/collection_form.h"

namespace gw::ui {

// As many addresses as the preview shows.
constexpr std::size_t kPreviewCount = 50;

AutoListDialog::AutoListDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("Tfrm_editor");
    setWindowTitle("编辑窗");
    auto* header = new QLabel("请在下栏输入列表网址，选中网址的增减变量后点“步进”按钮设置自动步进参数", this);
    header->setWordWrap(true);
    address_ = MakeMemo(this, "Memo1");
    preview_ = MakeMemo(this, "Mpreview");
    preview_->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("确定");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("Btn_ok");
    buttons->button(QDialogButtonBox::Cancel)->setText("取消");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(address_, 1);
    layout->addWidget(new QLabel("部分预览", this));
    layout->addWidget(preview_, 2);
    layout->addWidget(buttons);
    resize(560, 420);
    connect(buttons, &QDialogButtonBox::accepted, this, &AutoListDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AutoListDialog::reject);
    connect(address_, &QPlainTextEdit::textChanged, this, &AutoListDialog::UpdatePreview);
    SetAddress("http://");
    // Selecting the whole default lets the first keystroke replace it.
    address_->selectAll();
}

QString AutoListDialog::Address() const { return QString::fromStdString(rules::TrimBlanks(FieldText(address_))); }

void AutoListDialog::SetAddress(const QString& address) { address_->setPlainText(address); }

QString AutoListDialog::Preview() const { return preview_->toPlainText(); }

void AutoListDialog::UpdatePreview() {
    // The preview is generated from the trimmed address, the same text that Address() hands back.
    const std::string list = rules::GenerateAutoList(Address().toStdString(), kPreviewCount);
    // The generator's CRLF line breaks are turned into plain newlines, and outer blanks are
    // trimmed before display.
    preview_->setPlainText(QString::fromStdString(rules::ReplaceAllText(list, "\r\n", "\n")).trimmed());
}

void AutoListDialog::accept() {
    // When the check fails, the dialog stays open.
    if (!CheckFieldSyntax(address_, rules::RuleTextKind::list_address, "标记使用错误")) return;
    QDialog::accept();
}

std::optional<QString> EditAutoListAddress(QWidget* parent) {
    AutoListDialog dialog(parent);
    // An address of only blanks trims to empty and is treated like Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.Address().isEmpty()) return std::nullopt;
    return dialog.Address();
}

}  // namespace gw::ui
