#include "ui/field_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <variant>

#include "ui/item_editor_frame.h"

namespace gw::ui {
namespace {

// NULL and texts that are no number read as the fallback, as an empty field does.
std::int64_t AsNumber(const store::FieldValue& value, std::int64_t fallback) {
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

QString AsText(const store::FieldValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return QString::fromStdString(*text);
    if (const auto* number = std::get_if<std::int64_t>(&value)) return QString::number(*number);
    if (const auto* real = std::get_if<double>(&value)) return QString::number(*real);
    return {};
}

}  // namespace

QString ColumnToMemo(const QString& text) {
    QString shown = text;
    shown.replace("\r\n", "\n");
    return shown;
}

std::string MemoToColumn(const QString& text) {
    QString stored = text;
    stored.replace("\r\n", "\n");
    stored.replace("\n", "\r\n");
    return stored.toStdString();
}

FieldBinder::FieldBinder(ItemEditorFrame& frame) : QObject(&frame), frame_(frame) {
    connect(&frame, &ItemEditorFrame::currentItemChanged, this, &FieldBinder::Load);
}

void FieldBinder::BindNumber(QLineEdit* field, const std::string& column, std::int64_t low, std::int64_t high,
                             std::int64_t fallback) {
    // Digits only: a sign or a blank is refused as it is typed, as is a digit beyond the limit.
    const int digits = static_cast<int>(QString::number(high).size());
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(digits)), field));
    field->setMaxLength(digits);
    bindings_.push_back({field, column, Kind::number, fallback});
    const Binding binding = bindings_.back();
    connect(field, &QLineEdit::textEdited, this, [this, binding, field, low, high] {
        if (loading_ || field->text().isEmpty()) return;
        const qlonglong value = field->text().toLongLong();
        if (value >= low && value <= high) Store(binding);
    });
    connect(field, &QLineEdit::editingFinished, this, [this, binding, field] {
        if (loading_ || !field->text().trimmed().isEmpty()) return;
        field->setText(QString::number(binding.fallback));
        Store(binding);
    });
}

void FieldBinder::BindText(QLineEdit* field, const std::string& column) {
    bindings_.push_back({field, column, Kind::text, 0});
    const Binding binding = bindings_.back();
    connect(field, &QLineEdit::textEdited, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

void FieldBinder::BindMemo(QPlainTextEdit* field, const std::string& column) {
    bindings_.push_back({field, column, Kind::memo, 0});
    const Binding binding = bindings_.back();
    // textChanged also fires when the program sets the text; loading_ tells the two apart.
    connect(field, &QPlainTextEdit::textChanged, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

void FieldBinder::BindFlag(QCheckBox* box, const std::string& column, std::int64_t on_value) {
    bindings_.push_back({box, column, Kind::flag, on_value});
    const Binding binding = bindings_.back();
    connect(box, &QCheckBox::toggled, this, [this, binding] {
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

void FieldBinder::Store(const Binding& binding) {
    switch (binding.kind) {
        case Kind::number: {
            auto* field = static_cast<QLineEdit*>(binding.control);
            frame_.SetField(binding.column, static_cast<std::int64_t>(field->text().toLongLong()));
            break;
        }
        case Kind::text:
            frame_.SetField(binding.column, static_cast<QLineEdit*>(binding.control)->text().toStdString());
            break;
        case Kind::memo:
            frame_.SetField(binding.column, MemoToColumn(static_cast<QPlainTextEdit*>(binding.control)->toPlainText()));
            break;
        case Kind::check:
            frame_.SetField(binding.column,
                            static_cast<std::int64_t>(static_cast<QCheckBox*>(binding.control)->isChecked() ? 1 : 0));
            break;
        case Kind::flag:
            frame_.SetField(binding.column,
                            static_cast<QCheckBox*>(binding.control)->isChecked() ? binding.fallback : std::int64_t{0});
            // The other boxes of the column show the new value.
            loading_ = true;
            for (const Binding& other : bindings_)
                if (other.kind == Kind::flag && other.column == binding.column && other.control != binding.control)
                    Show(other);
            loading_ = false;
            break;
        case Kind::choice: {
            auto* box = static_cast<QComboBox*>(binding.control);
            if (box->currentIndex() < 0) return;
            frame_.SetField(binding.column, static_cast<std::int64_t>(box->currentData().toLongLong()));
            break;
        }
        case Kind::text_choice: {
            auto* box = static_cast<QComboBox*>(binding.control);
            if (box->currentIndex() < 0) return;
            frame_.SetField(binding.column, box->currentText().toStdString());
            break;
        }
    }
    emit fieldEdited(QString::fromStdString(binding.column));
}

void FieldBinder::Load() {
    loading_ = true;
    for (const Binding& binding : bindings_) Show(binding);
    loading_ = false;
}

void FieldBinder::LoadControl(QWidget* control) {
    loading_ = true;
    for (const Binding& binding : bindings_)
        if (binding.control == control) Show(binding);
    loading_ = false;
}

void FieldBinder::Show(const Binding& binding) {
    const bool current = frame_.CurrentItemId() != 0;
    const store::FieldValue value = frame_.Field(binding.column);
    binding.control->setEnabled(current);
    switch (binding.kind) {
        case Kind::number:
            static_cast<QLineEdit*>(binding.control)
                ->setText(current ? QString::number(AsNumber(value, binding.fallback)) : QString());
            break;
        case Kind::text:
            static_cast<QLineEdit*>(binding.control)->setText(AsText(value));
            break;
        case Kind::memo:
            static_cast<QPlainTextEdit*>(binding.control)->setPlainText(ColumnToMemo(AsText(value)));
            break;
        case Kind::check:
            static_cast<QCheckBox*>(binding.control)->setChecked(AsNumber(value, 0) != 0);
            break;
        case Kind::flag:
            static_cast<QCheckBox*>(binding.control)->setChecked(current && AsNumber(value, 0) == binding.fallback);
            break;
        case Kind::choice: {
            auto* box = static_cast<QComboBox*>(binding.control);
            box->setCurrentIndex(current ? box->findData(QVariant::fromValue<qlonglong>(AsNumber(value, 0))) : -1);
            break;
        }
        case Kind::text_choice: {
            auto* box = static_cast<QComboBox*>(binding.control);
            box->setCurrentIndex(current ? box->findText(AsText(value).trimmed(), Qt::MatchFixedString) : -1);
            break;
        }
    }
}

}  // namespace gw::ui
