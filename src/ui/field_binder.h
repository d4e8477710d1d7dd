#pragma once
// Ties the setting controls of a window to the columns of a row: each control is bound once with
// its column (and, for numbers, the range and the value an empty field stores); the binder shows
// the row whenever it changes and writes every edit back, which in an editor enables Apply.
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/item_row.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace gw::ui {

class ItemEditorFrame;

// A column's value as a number: NULL and texts that are no number read as the fallback, the
// words "True" of older versions as 1.
std::int64_t FieldNumber(const store::FieldValue& value, std::int64_t fallback);

// Memo columns keep the lines of the Windows program, ended by CR LF; a memo shows them with LF.
QString ColumnToMemo(const QString& text);
std::string MemoToColumn(const QString& text);

// Where the bound controls read and write their columns: an editor's current row, or the row a
// window holds itself.
class BoundRow {
public:
    virtual ~BoundRow() = default;
    virtual bool HasRow() const = 0;
    virtual store::FieldValue Field(std::string_view column) const = 0;
    virtual void SetField(std::string_view column, store::FieldValue value) = 0;
};

class FieldBinder : public QObject {
    Q_OBJECT
public:
    // An editor's current item; a number typed out of range shows the stored value again when
    // the field is left.
    explicit FieldBinder(ItemEditorFrame& frame);
    // A row the owner holds: the owner calls Load whenever the row changes, and refuses a number
    // out of range on its own confirmation (OutOfRange).
    FieldBinder(QObject* owner, BoundRow& row);
    ~FieldBinder() override;

    // Digits only, within [low, high] and at most as many digits as high has; an emptied field
    // stores fallback when it loses the focus.
    void BindNumber(QLineEdit* field, const std::string& column, std::int64_t low, std::int64_t high,
                    std::int64_t fallback);
    void BindText(QLineEdit* field, const std::string& column);
    // Several lines, stored with CR LF line ends.
    void BindMemo(QPlainTextEdit* memo, const std::string& column);
    // Stored as 1 (ticked) or 0.
    void BindCheck(QCheckBox* box, const std::string& column);
    // Ticked stores on_value and unticked 0; shown ticked while the column holds on_value. Two
    // such boxes may share a column.
    void BindFlag(QCheckBox* box, const std::string& column, std::int64_t on_value);
    // Each entry's item data is the number the column stores for it.
    void BindChoice(QComboBox* box, const std::string& column);
    // The column stores the chosen entry's text; a stored text that is no entry shows none.
    void BindTextChoice(QComboBox* box, const std::string& column);
    // Each button's id in the group is the number the column stores for it.
    void BindButtons(QButtonGroup* group, const std::string& column);
    // A Double column, within the box's range and shown with its decimals.
    void BindDecimal(QDoubleSpinBox* box, const std::string& column);

    // The first enabled number field whose text lies outside its range (and so was not stored), or null.
    QLineEdit* OutOfRange() const;
    // The range of a bound number field, as "low-high", for the message that refuses it.
    QString RangeText(const QLineEdit* field) const;

    // Shows the row in every bound control; no control is enabled without one.
    void Load();
    // Shows the row in one bound control (after its entries were filled again).
    void LoadControl(QObject* control);

signals:
    // After an edit has been handed to the row.
    void fieldEdited(const QString& column);

private:
    enum class Kind { number, text, memo, check, flag, choice, text_choice, buttons, decimal };
    struct Binding {
        QObject* control;
        std::string column;
        Kind kind;
        std::int64_t fallback;  // numbers; the ticked value of a flag
        std::int64_t low = 0;
        std::int64_t high = 0;
    };
    void Store(const Binding& binding);
    void Show(const Binding& binding);

    std::unique_ptr<BoundRow> frame_row_;
    BoundRow& row_;
    const bool restore_out_of_range_;
    std::vector<Binding> bindings_;
    // Loading fills the controls, which must not count as edits.
    bool loading_ = false;
};

}  // namespace gw::ui
