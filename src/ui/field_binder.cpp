#include "ui/field_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QLineEdit>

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

}  // namespace

FieldBinder::FieldBinder(ItemEditorFrame& frame) : QObject(&frame), frame_(frame) {
    connect(&frame, &ItemEditorFrame::currentItemChanged, this, &FieldBinder::Load);
}

void FieldBinder::BindNumber(QLineEdit* field, const std::string& column, int low, int high, int fallback) {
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
    connect(field, &QLineEdit::editingFinished, this, [this, binding, field, low, high] {
        if (loading_) return;
        if (field->text().trimmed().isEmpty()) {
            field->setText(QString::number(binding.fallback));
            Store(binding);
            return;
        }
        // A value beyond the range was never stored; the field must not pretend it was.
        const qlonglong value = field->text().toLongLong();
        if (value < low || value > high)
            field->setText(QString::number(AsNumber(frame_.Field(binding.column), binding.fallback)));
    });
}

void FieldBinder::BindText(QLineEdit* field, const std::string& column) {
    bindings_.push_back({field, column, Kind::text, 0});
    const Binding binding = bindings_.back();
    connect(field, &QLineEdit::textEdited, this, [this, binding] {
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

void FieldBinder::BindMemo(QPlainTextEdit* memo, const std::string& column) {
    bindings_.push_back({memo, column, Kind::memo, 0});
    const Binding binding = bindings_.back();
    connect(memo, &QPlainTextEdit::textChanged, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

void FieldBinder::BindDecimal(QDoubleSpinBox* box, const std::string& column) {
    bindings_.push_back({box, column, Kind::decimal, 0});
    const Binding binding = bindings_.back();
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, binding] {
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
        case Kind::check:
            frame_.SetField(binding.column,
                            static_cast<std::int64_t>(static_cast<QCheckBox*>(binding.control)->isChecked() ? 1 : 0));
            break;
        case Kind::choice: {
            auto* box = static_cast<QComboBox*>(binding.control);
            if (box->currentIndex() < 0) return;
            frame_.SetField(binding.column, static_cast<std::int64_t>(box->currentData().toLongLong()));
            break;
        }
        case Kind::memo: {
            QString text = static_cast<QPlainTextEdit*>(binding.control)->toPlainText();
            frame_.SetField(binding.column, text.replace('\n', "\r\n").toStdString());
            break;
        }
        case Kind::decimal:
            frame_.SetField(binding.column, static_cast<QDoubleSpinBox*>(binding.control)->value());
            break;
    }
    emit fieldEdited(QString::fromStdString(binding.column));
}

void FieldBinder::Load() {
    loading_ = true;
    const bool current = frame_.CurrentItemId() != 0;
    for (const Binding& binding : bindings_) {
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
            case Kind::check:
                static_cast<QCheckBox*>(binding.control)->setChecked(AsNumber(value, 0) != 0);
                break;
            case Kind::choice: {
                auto* box = static_cast<QComboBox*>(binding.control);
                box->setCurrentIndex(current ? box->findData(QVariant::fromValue<qlonglong>(AsNumber(value, 0))) : -1);
                break;
            }
            case Kind::memo: {
                QString text = AsText(value);
                static_cast<QPlainTextEdit*>(binding.control)->setPlainText(text.replace("\r\n", "\n").replace('\r', '\n'));
                break;
            }
            case Kind::decimal: {
                auto* box = static_cast<QDoubleSpinBox*>(binding.control);
                box->setValue(AsDecimal(value, box->minimum()));
                break;
            }
        }
    }
    loading_ = false;
}

}  // namespace gw::ui
