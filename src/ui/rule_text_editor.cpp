/*
 * A modal editor for one rule text: a cleaning search text, a cleaning replacement, or a list
 * address. The mode selects the header, the toolbar (filled by the Add*Tools methods) and, for a
 * list address, a preview memo that is refreshed on every edit. On OK, the search texts and
 * addresses are checked by CheckFieldSyntax first. EditRuleText runs the editor and returns its
 * text.
 */
#include "ui/rule_text_editor.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "rules/auto_list.h"
#include "rules/text.h"
#include "ui/collection_form.h"
#include "ui/dialog_buttons.h"

namespace gw::ui {
namespace {

// As many addresses as the preview shows.
constexpr std::size_t kPreviewCount = 50;

// One instruction line per mode. The empty return covers values outside the enum.
QString Header(RuleEditorMode mode) {
    switch (mode) {
        case RuleEditorMode::cleaning_find:
            return "请在下栏输入将被替换的内容，点击工具栏按钮可以插入对应功能标记";
        case RuleEditorMode::cleaning_replacement:
            return "请在下栏输入用于替换的新内容，点击工具栏按钮可以插入对应功能标记";
        case RuleEditorMode::list_address:
            return "请在下栏输入列表网址，选中网址的增减变量后点“步进”按钮设置自动步进参数";
    }
    return {};
}

}  // namespace

RuleTextEditor::RuleTextEditor(RuleEditorMode mode, const QString& text, QWidget* parent)
    : QDialog(parent), mode_(mode) {
    setObjectName("Tfrm_editor");
    setWindowTitle("编辑窗");
    setModal(true);
    auto* header = new QLabel(Header(mode), this);
    header->setWordWrap(true);
    auto* tools = new QToolBar(this);
    tools->setObjectName("ToolBar1");
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The main memo is created before the tools, since the tool actions act on memo_.
    memo_ = MakeMemo(this, "Memo1");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(tools);
    layout->addWidget(memo_, 1);
    // Only a list address gets the preview memo and the link from edits to UpdatePreview. preview_
    // stays null in the other modes.
    switch (mode) {
        case RuleEditorMode::cleaning_find: AddFindTools(tools); break;
        case RuleEditorMode::cleaning_replacement: AddReplacementTools(tools); break;
        case RuleEditorMode::list_address:
            AddAddressTools(tools);
            preview_ = MakeMemo(this, "Mpreview");
            preview_->setReadOnly(true);
            layout->addWidget(new QLabel("部分预览", this));
            layout->addWidget(preview_, 2);
            // The link is made before SetText below, so the starting text already fills the
            // preview.
            connect(memo_, &QPlainTextEdit::textChanged, this, &RuleTextEditor::UpdatePreview);
            break;
    }
    QDialogButtonBox* buttons = OkCancelButtons(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &RuleTextEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RuleTextEditor::reject);
    // The list address window is taller to make room for the preview.
    resize(560, mode == RuleEditorMode::list_address ? 440 : 360);

    if (mode == RuleEditorMode::list_address && text.isEmpty()) {
        SetText("http://");
        memo_->selectAll();
    } else {
        SetText(text);
    }
    memo_->setFocus(Qt::OtherFocusReason);
}

QString RuleTextEditor::Text() const {
    // A list address is trimmed through TrimBlanks, while the other modes return the memo as it
    // stands.
    if (mode_ == RuleEditorMode::list_address) return QString::fromStdString(rules::TrimBlanks(FieldText(memo_)));
    return memo_->toPlainText();
}

void RuleTextEditor::SetText(const QString& text) { memo_->setPlainText(text); }

// Outside list address mode there is no preview, so the result is empty.
QString RuleTextEditor::Preview() const { return preview_ ? preview_->toPlainText() : QString(); }

void RuleTextEditor::UpdatePreview() {
    // Expands the address into at most 50 addresses. CRLF becomes LF for the memo, and the outer
    // blanks are trimmed.
    const std::string list = rules::GenerateAutoList(Text().toStdString(), kPreviewCount);
    preview_->setPlainText(QString::fromStdString(rules::ReplaceAllText(list, "\r\n", "\n")).trimmed());
}

void RuleTextEditor::accept() {
    // Returning before QDialog::accept keeps the window open on a check failure. A replacement
    // text is accepted without a check.
    switch (mode_) {
        case RuleEditorMode::cleaning_find:
            if (!CheckFieldSyntax(memo_, rules::RuleTextKind::cleaning_find, "标记使用错误，请修改")) return;
            break;
        case RuleEditorMode::cleaning_replacement:
            break;
        case RuleEditorMode::list_address:
            if (!CheckFieldSyntax(memo_, rules::RuleTextKind::list_address, "标记使用错误")) return;
            break;
    }
    QDialog::accept();
}

std::optional<QString> EditRuleText(QWidget* parent, RuleEditorMode mode, const QString& text) {
    RuleTextEditor editor(mode, text, parent);
    // The text is read after exec returns, while the editor on the stack still exists. A cancel
    // gives nullopt.
    if (editor.exec() != QDialog::Accepted) return std::nullopt;
    return editor.Text();
}

}  // namespace gw::ui
