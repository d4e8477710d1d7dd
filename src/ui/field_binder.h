#pragma once
// Ties the setting controls of an editor's tabs to the columns of its current row: each control
// is bound once with its column (and, for numbers, the range and the value an empty field
// stores); the binder shows the row whenever the current item changes and writes every edit
// back through the frame, which enables Apply.
#include <QObject>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/item_row.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace gw::ui {

class ItemEditorFrame;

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
    explicit FieldBinder(ItemEditorFrame& frame);
    // A row the owner holds: the owner calls Load whenever the row changes.
    FieldBinder(QObject* owner, BoundRow& row);
    ~FieldBinder() override;

    // Digits only, within [low, high] and at most as many digits as high has; an emptied field
    // stores fallback when it loses the focus.
    void BindNumber(QLineEdit* field, const std::string& column, int low, int high, int fallback);
    void BindText(QLineEdit* field, const std::string& column);
    // Stored as 1 (ticked) or 0.
    void BindCheck(QCheckBox* box, const std::string& column);
    // Each entry's item data is the number the column stores for it.
    void BindChoice(QComboBox* box, const std::string& column);
    // Each button's id in the group is the number the column stores for it.
    void BindButtons(QButtonGroup* group, const std::string& column);
    // A text of several lines, stored with CR LF line ends as the memos always were.
    void BindMemo(QPlainTextEdit* memo, const std::string& column);

    // The first number field whose text lies outside its range (and so was not stored), or null.
    QLineEdit* OutOfRange() const;
    // The range of a bound number field, as "low-high", for the message that refuses it.
    QString RangeText(const QLineEdit* field) const;

    // Shows the current row in every bound control; no control is enabled without one.
    void Load();

signals:
    // After an edit has been handed to the frame.
    void fieldEdited(const QString& column);

private:
    enum class Kind { number, text, check, choice, buttons, memo };
    struct Binding {
        QObject* control;
        std::string column;
        Kind kind;
        int fallback;
        int low = 0;
        int high = 0;
    };
    void Store(const Binding& binding);

    std::unique_ptr<BoundRow> frame_row_;
    BoundRow& row_;
    std::vector<Binding> bindings_;
    // Loading fills the controls, which must not count as edits.
    bool loading_ = false;
};

}  // namespace gw::ui
