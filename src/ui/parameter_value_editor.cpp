/*
 * Edits a parameter value in a plain text box. Toolbar actions ask for an argument and insert the
 * tag that rules::MakeTag builds from it at the cursor. OK accepts only when CheckFieldSyntax
 * passes the text as a parameter template. Text reads the result after exec.
 */
#include "ui/parameter_value_editor.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "rules/template.h"
#include "ui/collection_form.h"
#include "ui/dialog_buttons.h"
#include "ui/input_dialog.h"

namespace gw::ui {

ParameterValueEditor::ParameterValueEditor(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName("Tfrm_posteditor");
    setWindowTitle("编辑窗");
    setModal(true);
    resize(560, 360);
    auto* header = new QLabel("请在下栏输入参数的值，点击工具栏按钮可插入对应功能标记", this);
    auto* tools = new QToolBar(this);
    QAction* data_tag = tools->addAction("数据项");
    data_tag->setObjectName("Btn_data");
    data_tag->setToolTip("引用采集规则中的数据项。\n\n格式为：<[数据项名称]>\n\n注：数据项名称不是用于发布的参数名");
    QAction* random_tag = tools->addAction("随机");
    random_tag->setObjectName("Btn_random");
    QAction* time_tag = tools->addAction("时间");
    time_tag->setObjectName("Btn_time");
    memo_ = new QPlainTextEdit(text, this);
    memo_->setObjectName("Memo_value");
    QDialogButtonBox* buttons = OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(tools);
    layout->addWidget(memo_, 1);
    layout->addWidget(buttons);

    connect(data_tag, &QAction::triggered, this,
            [this] { InsertTag(InputMode::line, "请填写采集规则数据项名称：", rules::TagKind::data); });
    connect(random_tag, &QAction::triggered, this,
            [this] { InsertTag(InputMode::line, "请填写随机选取范围：", rules::TagKind::random); });
    connect(time_tag, &QAction::triggered, this,
            [this] { InsertTag(InputMode::time_format, "请设置时间格式：", rules::TagKind::time); });
    // Not wired straight to accept, so that a failing syntax check keeps the dialog open with the
    // text intact.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Confirm()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString ParameterValueEditor::Text() const { return memo_->toPlainText(); }

void ParameterValueEditor::InsertTag(InputMode mode, const QString& prompt, rules::TagKind kind) {
    const std::optional<QString> argument = AskTagArgument(this, mode, prompt);
    // A cancelled prompt inserts nothing.
    if (!argument) return;
    const std::string tag = rules::MakeTag(argument->toStdString(), kind);
    // An empty tag from MakeTag inserts nothing; otherwise the tag goes in at the text cursor.
    if (!tag.empty()) memo_->insertPlainText(QString::fromStdString(tag));
}

bool ParameterValueEditor::Confirm() {
    // The message is the one given for a failing check, and the result decides whether OK closes
    // the dialog.
    return CheckFieldSyntax(memo_, rules::RuleTextKind::param_template, "标记使用错误，请修改");
}

}  // namespace gw::ui
