/*
 * A modal window for editing one cell's text across several lines. The header line depends on the
 * mode, and the memo starts with the given text. In search mode, OK runs the cleaning-find syntax
 * check and keeps the window open while the check fails. EditCellText runs the window and returns
 * the memo's text only when it was accepted.
 */
#include "ui/cell_text_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/collection_form.h"

namespace gw::ui {

CellTextDialog::CellTextDialog(CellTextMode mode, const QString& text, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName("Tfrm_editor");
    setWindowTitle("编辑窗");
    auto* header = new QLabel(mode == CellTextMode::search
                                  ? "请在下栏输入将被替换的内容，点击工具栏按钮可以插入对应功能标记"
                                  : "请在下栏输入用于替换的新内容，点击工具栏按钮可以插入对应功能标记",
                              this);
    header->setWordWrap(true);
    memo_ = MakeMemo(this, "Memo1");
    memo_->setPlainText(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("确定");
    buttons->button(QDialogButtonBox::Cancel)->setText("取消");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(memo_, 1);
    layout->addWidget(buttons);
    resize(520, 360);
    connect(buttons, &QDialogButtonBox::accepted, this, &CellTextDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CellTextDialog::reject);
}

QString CellTextDialog::Text() const { return memo_->toPlainText(); }

// Replacement text closes without any check. A failed search check has already shown its message
// and selected the faulty span, so returning leaves the window open for the correction.
void CellTextDialog::accept() {
    if (mode_ == CellTextMode::search &&
        !CheckFieldSyntax(memo_, rules::RuleTextKind::cleaning_find, "标记使用错误，请修改"))
        return;
    QDialog::accept();
}

std::optional<QString> EditCellText(QWidget* parent, CellTextMode mode, const QString& text) {
    CellTextDialog dialog(mode, text, parent);
    // Cancel and closing the window both give nullopt, so a caller can tell them apart from
    // accepted empty text.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Text();
}

}  // namespace gw::ui
