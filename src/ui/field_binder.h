#pragma once
// Ties the setting controls of an editor's tabs to the columns of its current row: each control
// is bound once with its column (and, for numbers, the range and the value an empty field
// stores); the binder shows the row whenever the current item changes and writes every edit
// back through the frame, which enables Apply.
#include <QObject>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace gw::ui {

class ItemEditorFrame;

class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(ItemEditorFrame& frame);

    // Digits only, within [low, high] and at most as many digits as high has; an emptied field
    // stores fallback when it loses the focus, one out of range shows the stored value again.
    void BindNumber(QLineEdit* field, const std::string& column, int low, int high, int fallback);
    void BindText(QLineEdit* field, const std::string& column);
    // Stored as 1 (ticked) or 0.
    void BindCheck(QCheckBox* box, const std::string& column);
    // Each entry's item data is the number the column stores for it.
    void BindChoice(QComboBox* box, const std::string& column);
    // A memo: lines stored with CR LF, as the Windows program wrote them.
    void BindMemo(QPlainTextEdit* memo, const std::string& column);
    // A Double column, within the box's range and shown with its decimals.
    void BindDecimal(QDoubleSpinBox* box, const std::string& column);

    // Shows the current row in every bound control; no control is enabled without one.
    void Load();

signals:
    // After an edit has been handed to the frame.
    void fieldEdited(const QString& column);

private:
    enum class Kind { number, text, check, choice, memo, decimal };
    struct Binding {
        QWidget* control;
        std::string column;
        Kind kind;
        int fallback;
    };
    void Store(const Binding& binding);

    ItemEditorFrame& frame_;
    std::vector<Binding> bindings_;
    // Loading fills the controls, which must not count as edits.
    bool loading_ = false;
};

}  // namespace gw::ui
