/*
 * Builds a modal window whose middle part depends on the InputMode and turns what was entered into
 * one argument string through Result. The constructor creates only the controls of its mode, so
 * Result reads just the pointers that mode set. Step and sub-loop counters are checked as whole
 * numbers both when a field is left and when 确定 is pressed, the field's property "kept" holding
 * the last good value. AskTagArgument runs the window and returns Result only on acceptance.
 */
#include "ui/input_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/collection_form.h"
#include "ui/dialog_buttons.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

constexpr int kLineLimit = 50;
// Largest count either spin box accepts; both start at 1 and cannot go below it.
constexpr int kMostCount = 100;

// One button of the time-format window: its caption, the letters it inserts into the memo (also
// its tooltip) and its object name.
struct TimeButton {
    const char* caption;
    const char* letters;
    const char* name;
};

// Upper-case letters write the time in Chinese numerals, lower-case ones in digits.
constexpr TimeButton kChineseRow[] = {{"年", "Y", "Btn_Y"}, {"月", "M", "Btn_M"}, {"日", "D", "Btn_D"},
                                      {"时", "H", "Btn_H"}, {"分", "I", "Btn_I"}, {"秒", "S", "Btn_S"},
                                      {"星期", "W", "Btn_W"}};
constexpr TimeButton kDigitRow[] = {{"年", "y", "Btn_y"}, {"月", "m", "Btn_m"}, {"日", "d", "Btn_d"},
                                    {"时", "h", "Btn_h"}, {"分", "i", "Btn_i"}, {"秒", "s", "Btn_s"},
                                    {"星期", "w", "Btn_w"}};
// These insert several letters at once, e.g. "Y年M月D日" in one click.
constexpr TimeButton kWholeFormats[] = {{"时间戳", "u", "Btn_u"},
                                        {"标准时间", "y-mm-dd hh:ii:ss", "Btn_standard"},
                                        {"标准中文日期", "Y年M月D日", "Btn_chinese"}};

// Surrounding blanks are ignored; an empty text, a fraction or a number beyond the long long range
// is not whole.
bool IsWholeNumber(const QString& text) {
    bool whole = false;
    text.trimmed().toLongLong(&whole);
    return whole;
}

// A counter box left with something that is not a whole number gets back the number it held.
bool KeepWholeNumber(QLineEdit* field) {
    // The good value, trimmed, becomes the one restored next time.
    if (IsWholeNumber(field->text())) {
        field->setProperty("kept", field->text().trimmed());
        return true;
    }
    const QString kept = field->property("kept").toString();
    // Falls back to "1" when even the kept value is not whole.
    field->setText(IsWholeNumber(kept) ? kept : "1");
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    ShowInformation(field->window(), "提示", "此处必须为数字");
    return false;
}

}  // namespace

// mode_ is set before the switch so the builders, such as MakeCounters, can read it.
InputDialog::InputDialog(InputMode mode, const QString& prompt, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName("TInputDlg");
    setWindowTitle("输入窗");
    setModal(true);
    auto* label = new QLabel(prompt.isEmpty() ? QString("请填写：") : prompt, this);
    label->setObjectName("Label1");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    switch (mode) {
        case InputMode::line:
            line_ = new QLineEdit(this);
            line_->setObjectName("Edit1");
            line_->setMaxLength(kLineLimit);
            layout->addWidget(line_);
            break;
        case InputMode::text:
            memo_ = new QPlainTextEdit(this);
            memo_->setObjectName("Memo1");
            layout->addWidget(memo_, 1);
            break;
        case InputMode::step:
        case InputMode::steploop:
            layout->addWidget(MakeCounters());
            break;
        case InputMode::time_format:
            layout->addWidget(MakeTimeFormat(), 1);
            break;
        case InputMode::random_pos:
            layout->addWidget(MakeCounts());
            break;
    }
    QDialogButtonBox* buttons = OkCancelButtons(this);
    layout->addWidget(buttons);
    // Only the counter modes create start_, so the others accept at once; a bad start stops the
    // check before end is looked at, and a failed check leaves the window open with the restored
    // value selected.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A counter still holding a non-number is put back before the window takes it.
        if (start_ && (!KeepWholeNumber(start_) || !KeepWholeNumber(end_))) return;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Each counter remembers its preset as the value to restore; the check given to OnLeave runs
// KeepWholeNumber on this field.
QLineEdit* InputDialog::NumberField(const char* name, const QString& preset) {
    auto* field = new QLineEdit(preset, this);
    field->setObjectName(name);
    field->setProperty("kept", preset);
    OnLeave(field, [field] { KeepWholeNumber(field); });
    return field;
}

QWidget* InputDialog::MakeCounters() {
    auto* box = new QWidget(this);
    loop_ = new QCheckBox("循环", box);
    loop_->setObjectName("CB_loop");
    if (mode_ == InputMode::steploop) {
        // A sub-loop always starts again; the box only shows it.
        loop_->setChecked(true);
        loop_->setEnabled(false);
    }
    // In steploop these presets give "loop,5,1,1,5"; in step the box starts unticked, giving
    // "noloop,5,1,1,5".
    start_ = NumberField("E_start", "5");
    end_ = NumberField("E_end", "1");
    step_ = new QLineEdit("1", box);
    step_->setObjectName("E_step");
    // The step is a positive whole number of 1 to 15 digits with no leading zero, so it needs no
    // leave check; it may still be left empty.
    step_->setValidator(new QRegularExpressionValidator(QRegularExpression("[1-9][0-9]{0,14}"), step_));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("起始编号", box), 0, 0);
    grid->addWidget(start_, 0, 1);
    grid->addWidget(new QLabel("结束编号", box), 1, 0);
    grid->addWidget(end_, 1, 1);
    grid->addWidget(new QLabel("步长", box), 2, 0);
    grid->addWidget(step_, 2, 1);
    grid->addWidget(loop_, 3, 0, 1, 2);
    return box;
}

QWidget* InputDialog::MakeTimeFormat() {
    auto* box = new QWidget(this);
    // The memo exists before the button rows because each button's handler inserts into it.
    memo_ = new QPlainTextEdit(box);
    memo_->setObjectName("Memo1");
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto add_row = [this, box, grid](int row, const QString& caption, const auto& buttons) {
        grid->addWidget(new QLabel(caption, box), row, 0);
        int column = 1;
        for (const TimeButton& entry : buttons) {
            auto* button = new QPushButton(QString::fromUtf8(entry.caption), box);
            button->setObjectName(entry.name);
            // Not auto-default, so a focused time button does not become the dialog's default
            // button for Enter.
            button->setAutoDefault(false);
            button->setToolTip(QString::fromUtf8(entry.letters));
            const QString letters = QString::fromUtf8(entry.letters);
            // The memo is the connection's context; letters go in at its cursor and focus returns
            // to it, so clicks and typing can alternate.
            connect(button, &QPushButton::clicked, memo_, [this, letters] {
                memo_->insertPlainText(letters);
                memo_->setFocus(Qt::OtherFocusReason);
            });
            grid->addWidget(button, row, column++);
        }
    };
    add_row(0, "中文", kChineseRow);
    add_row(1, "数字", kDigitRow);
    add_row(2, "格式", kWholeFormats);
    // Spans 8 columns: the row label plus up to 7 buttons.
    grid->addWidget(memo_, 3, 0, 1, 8);
    grid->setRowStretch(3, 1);
    return box;
}

QWidget* InputDialog::MakeCounts() {
    auto* box = new QWidget(this);
    least_ = new QSpinBox(box);
    least_->setObjectName("SE_min");
    most_ = new QSpinBox(box);
    most_->setObjectName("SE_max");
    for (QSpinBox* count : {least_, most_}) {
        count->setRange(1, kMostCount);
        count->setValue(1);
    }
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel("最小次数", box));
    row->addWidget(least_);
    row->addWidget(new QLabel("最多次数", box));
    row->addWidget(most_);
    row->addStretch(1);
    return box;
}

QString InputDialog::Result() const {
    switch (mode_) {
        case InputMode::line:
            return line_->text();
        case InputMode::text:
        case InputMode::time_format:
            return memo_->toPlainText();
        case InputMode::step:
        case InputMode::steploop: {
            const QString start = start_->text().trimmed();
            // An empty step counts as 1; the start is written first and last, e.g. start 3, end 9,
            // step 2, ticked gives "loop,3,9,2,3".
            const QString step = step_->text().isEmpty() ? QString("1") : step_->text();
            return QString(loop_->isChecked() ? "loop," : "noloop,") + start + "," + end_->text().trimmed() + "," +
                   step + "," + start;
        }
        case InputMode::random_pos: {
            // The boxes may be set in either order: least 5 and most 2 give "2-5", and both 3 give
            // "3".
            const int least = std::min(least_->value(), most_->value());
            const int most = std::max(least_->value(), most_->value());
            return least == most ? QString::number(least) : QString("%1-%2").arg(least).arg(most);
        }
    }
    return {};
}

std::optional<QString> AskTagArgument(QWidget* parent, InputMode mode, const QString& prompt) {
    InputDialog dialog(mode, prompt, parent);
    // Closing or cancelling yields nullopt, so even an empty result means 确定 was pressed.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Result();
}

}  // namespace gw::ui
