#pragma once
// The input window (TInputDlg, "输入窗") in which the tag editors ask for a tag's argument: a line,
// a text, the counters of a step or sub-loop tag, a time format, or a count range.
#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace gw::ui {

enum class InputMode {
    line = 1,        // one line, at most 50 characters
    text = 2,        // several lines
    step = 3,        // loop flag, start, end, step
    steploop = 4,    // the same, always looping
    time_format = 5, // a format built from the time letters
    random_pos = 6,  // smallest and largest count
};

class InputDialog : public QDialog {
    Q_OBJECT
public:
    InputDialog(InputMode mode, const QString& prompt, QWidget* parent = nullptr);

    InputMode Mode() const { return mode_; }
    // The argument as the mode writes it: "loop,5,1,1,5" for the counters, "2-5" for a range.
    QString Result() const;

private:
    QWidget* MakeCounters();
    QWidget* MakeTimeFormat();
    QWidget* MakeCounts();
    QLineEdit* NumberField(const char* name, const QString& preset);

    InputMode mode_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QCheckBox* loop_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* end_ = nullptr;
    QLineEdit* step_ = nullptr;
    QSpinBox* least_ = nullptr;
    QSpinBox* most_ = nullptr;
};

// Runs the window modally; the result when it was closed with 确定. An empty prompt shows "请填写：".
std::optional<QString> AskTagArgument(QWidget* parent, InputMode mode, const QString& prompt = {});

}  // namespace gw::ui
