/*
 * Ties editor controls to columns of one row, in both directions. Each Bind call records a Binding
 * with the control, column, kind and limits, and connects the control's change signal to Store,
 * which writes the control's value into the row and emits fieldEdited. Load and LoadControl go the
 * other way through Show, with loading_ set so the signals Show causes are not written back. The
 * row is either the frame's current item through FrameRow, reloaded on each item change, or a
 * BoundRow the caller supplies; helpers turn stored values into numbers and text and switch line
 * ends.
 */
#include "ui/field_binder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <variant>

#include "ui/item_editor_frame.h"

namespace gw::ui {
namespace {

// A double as is, an integer widened, text parsed after trimming (" 2.5 " gives 2.5); anything
// else, or text that is no number, gives the fallback.
double AsDecimal(const store::FieldValue& value, double fallback) {
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* number = std::get_if<std::int64_t>(&value)) return static_cast<double>(*number);
    if (const auto* text = std::get_if<std::string>(&value)) {
        bool ok = false;
        const double parsed = QString::fromStdString(*text).trimmed().toDouble(&ok);
        if (ok) return parsed;
    }
    return fallback;
}

// Numbers are formatted as text; any other alternative gives an empty string.
QString AsText(const store::FieldValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return QString::fromStdString(*text);
    if (const auto* number = std::get_if<std::int64_t>(&value)) return QString::number(*number);
    if (const auto* real = std::get_if<double>(&value)) return QString::number(*real);
    return {};
}

// The editor frame's current item.
class FrameRow : public BoundRow {
public:
    explicit FrameRow(ItemEditorFrame& frame) : frame_(frame) {}
    // A row exists exactly when the frame's id is not 0.
    bool HasRow() const override { return frame_.CurrentItemId() != 0; }
    store::FieldValue Field(std::string_view column) const override { return frame_.Field(column); }
    void SetField(std::string_view column, store::FieldValue value) override {
        frame_.SetField(column, std::move(value));
    }

private:
    ItemEditorFrame& frame_;
};

}  // namespace

// A double is cut toward zero (3.9 gives 3, -3.9 gives -3); text is parsed after trimming, and
// "True" in any case gives 1, while "False" and any other word give the fallback, not 0.
std::int64_t FieldNumber(const store::FieldValue& value, std::int64_t fallback) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    if (const auto* text = std::get_if<std::string>(&value)) {
        bool ok = false;
        const qlonglong parsed = QString::fromStdString(*text).trimmed().toLongLong(&ok);
        if (ok) return parsed;
        // Yes/No columns written by older versions hold the words.
        if (QString::fromStdString(*text).compare("True", Qt::CaseInsensitive) == 0) return 1;
    }
    return fallback;
}

// CRLF pairs first, then any lone CR, so a, CRLF, b, CR, c shows as the three lines a, b and c.
QString ColumnToMemo(const QString& text) {
    QString shown = text;
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    return shown;
}

// Line ends are first reduced to LF so existing CRLF pairs are not doubled: a, CRLF, b, LF, c is
// stored as a, CRLF, b, CRLF, c; a lone CR is left as it is.
std::string MemoToColumn(const QString& text) {
    QString stored = text;
    stored.replace("\r\n", "\n");
    stored.replace("\n", "\r\n");
    return stored.toStdString();
}

// Owns its FrameRow, restores out-of-range numbers when editing ends, and shows the new item's
// values on each item change.
FieldBinder::FieldBinder(ItemEditorFrame& frame)
    : QObject(&frame), frame_row_(std::make_unique<FrameRow>(frame)), row_(*frame_row_), restore_out_of_range_(true) {
    connect(&frame, &ItemEditorFrame::currentItemChanged, this, &FieldBinder::Load);
}

// The row is held by reference and must outlive the binder; nothing here loads it, so the owner
// calls Load, and out-of-range numbers are left as typed.
FieldBinder::FieldBinder(QObject* owner, BoundRow& row) : QObject(owner), row_(row), restore_out_of_range_(false) {}

FieldBinder::~FieldBinder() = default;

void FieldBinder::BindNumber(QLineEdit* field, const std::string& column, std::int64_t low, std::int64_t high,
                             std::int64_t fallback) {
    // Digits only: a sign or a blank is refused as it is typed, as is a digit beyond the limit.
    const int digits = static_cast<int>(QString::number(high).size());
    // The digit count comes from high: high 9999 gives the pattern [0-9]{0,4} and a maximum length
    // of 4; low is not enforced while typing.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(digits)), field));
    field->setMaxLength(digits);
    bindings_.push_back({field, column, Kind::number, fallback, low, high});
    // The lambdas keep their own copy of the binding rather than a reference into bindings_, so
    // they do not depend on it as it grows.
    const Binding binding = bindings_.back();
    // Each keystroke stores the value once it is in range: with 1-100, typing "0" stores nothing
    // and "05" stores 5; an emptied field stores nothing.
    connect(field, &QLineEdit::textEdited, this, [this, binding, field] {
        if (loading_ || field->text().isEmpty()) return;
        const qlonglong value = field->text().toLongLong();
        if (value >= binding.low && value <= binding.high) Store(binding);
    });
    connect(field, &QLineEdit::editingFinished, this, [this, binding, field] {
        if (loading_) return;
        // An emptied field takes the fallback, both shown and stored.
        if (field->text().trimmed().isEmpty()) {
            field->setText(QString::number(binding.fallback));
            Store(binding);
            return;
        }
        // A value beyond the range was never stored; the field must not pretend it was.
        const qlonglong value = field->text().toLongLong();
        if (restore_out_of_range_ && (value < binding.low || value > binding.high))
            field->setText(QString::number(FieldNumber(row_.Field(binding.column), binding.fallback)));
    });
}

void FieldBinder::BindText(QLineEdit* field, const std::string& column) {
    bindings_.push_back({field, column, Kind::text, 0});
    const Binding binding = bindings_.back();
    connect(field, &QLineEdit::textEdited, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

void FieldBinder::BindMemo(QPlainTextEdit* memo, const std::string& column) {
    bindings_.push_back({memo, column, Kind::memo, 0});
    const Binding binding = bindings_.back();
    // textChanged also fires when the program sets the text; loading_ tells the two apart.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

void FieldBinder::BindCheck(QCheckBox* box, const std::string& column) {
    bindings_.push_back({box, column, Kind::check, 0});
    const Binding binding = bindings_.back();
    connect(box, &QCheckBox::toggled, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

// Several boxes may share one column, each with its own value kept in fallback: ticking stores
// that value, unticking stores 0.
void FieldBinder::BindFlag(QCheckBox* box, const std::string& column, std::int64_t on_value) {
    bindings_.push_back({box, column, Kind::flag, on_value});
    const Binding binding = bindings_.back();
    connect(box, &QCheckBox::toggled, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

void FieldBinder::BindChoice(QComboBox* box, const std::string& column) {
    bindings_.push_back({box, column, Kind::choice, 0});
    const Binding binding = bindings_.back();
    connect(box, &QComboBox::activated, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

void FieldBinder::BindTextChoice(QComboBox* box, const std::string& column) {
    bindings_.push_back({box, column, Kind::text_choice, 0});
    const Binding binding = bindings_.back();
    connect(box, &QComboBox::activated, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

void FieldBinder::BindButtons(QButtonGroup* group, const std::string& column) {
    bindings_.push_back({group, column, Kind::buttons, 0});
    const Binding binding = bindings_.back();
    // idToggled fires for the button turned off and for the one turned on; only the latter stores,
    // so each change writes once.
    connect(group, &QButtonGroup::idToggled, this, [this, binding](int, bool on) {
        if (on && !loading_) Store(binding);
    });
}

void FieldBinder::BindDecimal(QDoubleSpinBox* box, const std::string& column) {
    bindings_.push_back({box, column, Kind::decimal, 0});
    const Binding binding = bindings_.back();
    // valueChanged also fires on setValue, which loading_ covers.
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

// The first enabled number field, in bind order, whose non-empty text lies outside its range; null
// when there is none.
QLineEdit* FieldBinder::OutOfRange() const {
    for (const Binding& binding : bindings_) {
        if (binding.kind != Kind::number) continue;
        auto* field = static_cast<QLineEdit*>(binding.control);
        const QString text = field->text().trimmed();
        if (text.isEmpty() || !field->isEnabled()) continue;
        const qlonglong value = text.toLongLong();
        if (value < binding.low || value > binding.high) return field;
    }
    return nullptr;
}

// The range as "low-high", for example "1-100"; empty for a control that was not bound.
QString FieldBinder::RangeText(const QLineEdit* field) const {
    for (const Binding& binding : bindings_)
        if (binding.control == field) return QString("%1-%2").arg(binding.low).arg(binding.high);
    return {};
}

// choice, text_choice and buttons with nothing selected return early, so neither the row nor
// fieldEdited hears of it.
void FieldBinder::Store(const Binding& binding) {
    switch (binding.kind) {
        case Kind::number: {
            auto* field = static_cast<QLineEdit*>(binding.control);
            row_.SetField(binding.column, static_cast<std::int64_t>(field->text().toLongLong()));
            break;
        }
        case Kind::text:
            row_.SetField(binding.column, static_cast<QLineEdit*>(binding.control)->text().toStdString());
            break;
        case Kind::memo:
            row_.SetField(binding.column, MemoToColumn(static_cast<QPlainTextEdit*>(binding.control)->toPlainText()));
            break;
        case Kind::check:
            row_.SetField(binding.column,
                          static_cast<std::int64_t>(static_cast<QCheckBox*>(binding.control)->isChecked() ? 1 : 0));
            break;
        case Kind::flag:
            row_.SetField(binding.column,
                          static_cast<QCheckBox*>(binding.control)->isChecked() ? binding.fallback : std::int64_t{0});
            // The other boxes of the column show the new value.
            loading_ = true;
            // With boxes A (1) and B (2) on one column, ticking B stores 2 and A is shown
            // unticked, its toggled signal muted by loading_.
            for (const Binding& other : bindings_)
                if (other.kind == Kind::flag && other.column == binding.column && other.control != binding.control)
                    Show(other);
            loading_ = false;
            break;
        case Kind::choice: {
            auto* box = static_cast<QComboBox*>(binding.control);
            if (box->currentIndex() < 0) return;
            // The integer kept in the entry's item data, not its index.
            row_.SetField(binding.column, static_cast<std::int64_t>(box->currentData().toLongLong()));
            break;
        }
        case Kind::text_choice: {
            auto* box = static_cast<QComboBox*>(binding.control);
            if (box->currentIndex() < 0) return;
            row_.SetField(binding.column, box->currentText().toStdString());
            break;
        }
        case Kind::buttons: {
            auto* group = static_cast<QButtonGroup*>(binding.control);
            if (group->checkedId() == -1) return;
            row_.SetField(binding.column, static_cast<std::int64_t>(group->checkedId()));
            break;
        }
        case Kind::decimal:
            row_.SetField(binding.column, static_cast<QDoubleSpinBox*>(binding.control)->value());
            break;
    }
    emit fieldEdited(QString::fromStdString(binding.column));
}

void FieldBinder::Load() {
    loading_ = true;
    for (const Binding& binding : bindings_) Show(binding);
    loading_ = false;
}

void FieldBinder::LoadControl(QObject* control) {
    loading_ = true;
    for (const Binding& binding : bindings_)
        if (binding.control == control) Show(binding);
    loading_ = false;
}

void FieldBinder::Show(const Binding& binding) {
    // Without a row the control is disabled; number fields then show empty text, flag boxes
    // unticked and choices nothing, while the other kinds show whatever Field returns.
    const bool current = row_.HasRow();
    const store::FieldValue value = row_.Field(binding.column);
    if (auto* widget = qobject_cast<QWidget*>(binding.control)) widget->setEnabled(current);
    switch (binding.kind) {
        case Kind::number:
            static_cast<QLineEdit*>(binding.control)
                ->setText(current ? QString::number(FieldNumber(value, binding.fallback)) : QString());
            break;
        case Kind::text:
            static_cast<QLineEdit*>(binding.control)->setText(AsText(value));
            break;
        case Kind::memo:
            static_cast<QPlainTextEdit*>(binding.control)->setPlainText(ColumnToMemo(AsText(value)));
            break;
        case Kind::check:
            static_cast<QCheckBox*>(binding.control)->setChecked(FieldNumber(value, 0) != 0);
            break;
        case Kind::flag:
            static_cast<QCheckBox*>(binding.control)->setChecked(current && FieldNumber(value, 0) == binding.fallback);
            break;
        case Kind::choice: {
            auto* box = static_cast<QComboBox*>(binding.control);
            // findData gives -1 when no entry carries the stored number, leaving the box empty.
            box->setCurrentIndex(current ? box->findData(QVariant::fromValue<qlonglong>(FieldNumber(value, 0))) : -1);
            break;
        }
        case Kind::text_choice: {
            auto* box = static_cast<QComboBox*>(binding.control);
            // Matched after trimming with MatchFixedString, which ignores case.
            box->setCurrentIndex(current ? box->findText(AsText(value).trimmed(), Qt::MatchFixedString) : -1);
            break;
        }
        case Kind::buttons: {
            auto* group = static_cast<QButtonGroup*>(binding.control);
            for (QAbstractButton* button : group->buttons()) button->setEnabled(current);
            // With no button for the stored id, the previous check is left in place.
            if (QAbstractButton* button = group->button(static_cast<int>(FieldNumber(value, 0)))) button->setChecked(true);
            break;
        }
        case Kind::decimal: {
            auto* box = static_cast<QDoubleSpinBox*>(binding.control);
            // An unreadable value shows the box's minimum; setValue also clamps values outside the
            // range.
            box->setValue(AsDecimal(value, box->minimum()));
            break;
        }
    }
}

}  // namespace gw::ui
