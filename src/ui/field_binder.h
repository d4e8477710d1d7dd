#pragma once
// Ties the setting controls of an editor's tabs to the columns of its current row: each control
// is bound once with its column (and, for numbers, the range and the value an empty field
// stores); the binder shows the row whenever the current item changes and writes every edit
// back through the frame, which enables Apply.
#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace gw::ui {

class ItemEditorFrame;

// Memo columns keep the lines of the Windows program, ended by CR LF; a memo shows them with LF.
QString ColumnToMemo(const QString& text);
std::string MemoToColumn(const QString& text);

class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(ItemEditorFrame& frame);

    // Digits only, within [low, high] and at most as many digits as high has; an emptied field
    // stores fallback when it loses the focus.
    void BindNumber(QLineEdit* field, const std::string& column, std::int64_t low, std::int64_t high,
                    std::int64_t fallback);
    void BindText(QLineEdit* field, const std::string& column);
    // Several lines, stored as typed.
    void BindMemo(QPlainTextEdit* field, const std::string& column);
    // Stored as 1 (ticked) or 0.
    void BindCheck(QCheckBox* box, const std::string& column);
    // Ticked stores on_value and unticked 0; shown ticked while the column holds on_value. Two
    // such boxes may share a column.
    void BindFlag(QCheckBox* box, const std::string& column, std::int64_t on_value);
    // Each entry's item data is the number the column stores for it.
    void BindChoice(QComboBox* box, const std::string& column);
    // The column stores the chosen entry's text; a stored text that is no entry shows none.
    void BindTextChoice(QComboBox* box, const std::string& column);

    // Shows the current row in every bound control; no control is enabled without one.
    void Load();
    // Shows the current row in one bound control (after its entries were filled again).
    void LoadControl(QWidget* control);

signals:
    // After an edit has been handed to the frame.
    void fieldEdited(const QString& column);

private:
    enum class Kind { number, text, memo, check, flag, choice, text_choice };
    struct Binding {
        QWidget* control;
        std::string column;
        Kind kind;
        std::int64_t fallback;  // numbers; the ticked value of a flag
    };
    void Store(const Binding& binding);
    void Show(const Binding& binding);

    ItemEditorFrame& frame_;
    std::vector<Binding> bindings_;
    // Loading fills the controls, which must not count as edits.
    bool loading_ = false;
};

}  // namespace gw::ui
