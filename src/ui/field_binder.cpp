#include "ui/field_binder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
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

// The editor frame's current item.
class FrameRow : public BoundRow {
public:
    explicit FrameRow(ItemEditorFrame& frame) : frame_(frame) {}
    bool HasRow() const override { return frame_.CurrentItemId() != 0; }
    store::FieldValue Field(std::string_view column) const override { return frame_.Field(column); }
    void SetField(std::string_view column, store::FieldValue value) override {
        frame_.SetField(column, std::move(value));
    }

private:
    ItemEditorFrame& frame_;
};

// Memos show LF; the columns keep CR LF.
QString MemoText(const store::FieldValue& value) {
    QString text = AsText(value);
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text;
}

}  // namespace

FieldBinder::FieldBinder(ItemEditorFrame& frame)
    : QObject(&frame), frame_row_(std::make_unique<FrameRow>(frame)), row_(*frame_row_) {
    connect(&frame, &ItemEditorFrame::currentItemChanged, this, &FieldBinder::Load);
}

FieldBinder::FieldBinder(QObject* owner, BoundRow& row) : QObject(owner), row_(row) {}

FieldBinder::~FieldBinder() = default;

void FieldBinder::BindNumber(QLineEdit* field, const std::string& column, int low, int high, int fallback) {
    // Digits only: a sign or a blank is refused as it is typed, as is a digit beyond the limit.
    const int digits = static_cast<int>(QString::number(high).size());
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(digits)), field));
    field->setMaxLength(digits);
    bindings_.push_back({field, column, Kind::number, fallback, low, high});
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

void FieldBinder::BindButtons(QButtonGroup* group, const std::string& column) {
    bindings_.push_back({group, column, Kind::buttons, 0});
    const Binding binding = bindings_.back();
    connect(group, &QButtonGroup::idToggled, this, [this, binding](int, bool on) {
        if (on && !loading_) Store(binding);
    });
}

void FieldBinder::BindMemo(QPlainTextEdit* memo, const std::string& column) {
    bindings_.push_back({memo, column, Kind::memo, 0});
    const Binding binding = bindings_.back();
    connect(memo, &QPlainTextEdit::textChanged, this, [this, binding] {
        if (!loading_) Store(binding);
    });
}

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

QString FieldBinder::RangeText(const QLineEdit* field) const {
    for (const Binding& binding : bindings_)
        if (binding.control == field) return QString("%1-%2").arg(binding.low).arg(binding.high);
    return {};
}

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
        case Kind::check:
            row_.SetField(binding.column,
                            static_cast<std::int64_t>(static_cast<QCheckBox*>(binding.control)->isChecked() ? 1 : 0));
            break;
        case Kind::choice: {
            auto* box = static_cast<QComboBox*>(binding.control);
            if (box->currentIndex() < 0) return;
            row_.SetField(binding.column, static_cast<std::int64_t>(box->currentData().toLongLong()));
            break;
        }
        case Kind::buttons: {
            auto* group = static_cast<QButtonGroup*>(binding.control);
            if (group->checkedId() == -1) return;
            row_.SetField(binding.column, static_cast<std::int64_t>(group->checkedId()));
            break;
        }
        case Kind::memo: {
            QString text = static_cast<QPlainTextEdit*>(binding.control)->toPlainText();
            text.replace('\n', "\r\n");
            row_.SetField(binding.column, text.toStdString());
            break;
        }
    }
    emit fieldEdited(QString::fromStdString(binding.column));
}

void FieldBinder::Load() {
    loading_ = true;
    const bool current = row_.HasRow();
    for (const Binding& binding : bindings_) {
        const store::FieldValue value = row_.Field(binding.column);
        if (auto* widget = qobject_cast<QWidget*>(binding.control)) widget->setEnabled(current);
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
            case Kind::buttons: {
                auto* group = static_cast<QButtonGroup*>(binding.control);
                for (QAbstractButton* button : group->buttons()) button->setEnabled(current);
                if (QAbstractButton* button = group->button(static_cast<int>(AsNumber(value, 0))))
                    button->setChecked(true);
                break;
            }
            case Kind::memo:
                static_cast<QPlainTextEdit*>(binding.control)->setPlainText(MemoText(value));
                break;
        }
    }
    loading_ = false;
}

}  // namespace gw::ui
