#pragma once
// The rule test window ("规则测试"): a rule run over pasted page source, every match and group.
#include <QDialog>

class QCheckBox;
class QPlainTextEdit;

namespace gw::ui {

class RuleTestWindow : public QDialog {
    Q_OBJECT
public:
    explicit RuleTestWindow(QWidget* parent = nullptr);

private:
    void RunTest();

    QPlainTextEdit* rule_ = nullptr;
    QPlainTextEdit* source_ = nullptr;
    QPlainTextEdit* matches_ = nullptr;
    QPlainTextEdit* groups_ = nullptr;
    QCheckBox* ignore_case_ = nullptr;
    QCheckBox* global_ = nullptr;
};

}  // namespace gw::ui
