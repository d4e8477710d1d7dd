/*
 * Builds the bound form pieces that the rule windows' tabs are made of. Each helper creates a
 * widget under the given parent, sets the object name it is looked up by, and hands it to the
 * FieldBinder along with the column it stands for. AddRow and AddRuleNameCorner place those
 * widgets in a layout. RevealButton ties a masked field, or any other control, to press and
 * release.
 */
#include "ui/rule_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "ui/field_binder.h"

namespace gw::ui {

// A single-line field for a number in [low, high], bound with fallback as the value the binder is
// given for input it does not take.
QLineEdit* NumberField(FieldBinder& binder, QWidget* parent, const char* name, const char* column, int low,
                       int high, int fallback) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    // The width fits two more digits than high has, plus 16 pixels. For example, high 9999 gives
    // the advance of "000000" plus 16.
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QString(QString::number(high).size() + 2, '0')) + 16);
    binder.BindNumber(field, column, low, high, fallback);
    return field;
}

QLineEdit* TextField(FieldBinder& binder, QWidget* parent, const char* name, const char* column) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    binder.BindText(field, column);
    return field;
}

QComboBox* ChoiceBox(FieldBinder& binder, QWidget* parent, const char* name, const char* column,
                     std::initializer_list<std::pair<const char*, int>> entries) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // The items keep the order of entries, and each one stores its value as qlonglong item data,
    // so the number in the column and the shown text can differ.
    for (const auto& [text, value] : entries) box->addItem(text, QVariant::fromValue<qlonglong>(value));
    binder.BindChoice(box, column);
    return box;
}

QPlainTextEdit* MemoField(FieldBinder& binder, QWidget* parent, const char* name, const char* column) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    // Memo lines are not wrapped, so each stored line stays one visible line.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    binder.BindMemo(memo, column);
    return memo;
}

QLabel* Note(QWidget* parent, const QString& text, const char* colour) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QString("color: %1").arg(colour));
    return label;
}

void AddRow(QGridLayout* grid, int row, const QString& caption, QWidget* control, int span) {
    // The caption belongs to the grid's parent widget. As the buddy, the control takes focus when
    // the caption's mnemonic is used.
    auto* label = new QLabel(caption, grid->parentWidget());
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1, 1, span);
}

QPushButton* RevealButton(QWidget* parent, const char* name, QLineEdit* field) {
    // The field is masked from the start, so its text shows only while the button is held down.
    field->setEchoMode(QLineEdit::Password);
    return RevealButton(parent, name, [field](bool shown) {
        field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
}

QPushButton* RevealButton(QWidget* parent, const char* name, std::function<void(bool)> reveal) {
    auto* button = new QPushButton("显示", parent);
    button->setObjectName(name);
    // Without auto-default, pressing Enter in a dialog does not fire this button.
    button->setAutoDefault(false);
    button->setToolTip("按住显示");
    // The button is the context object, so both connections end when the button is destroyed.
    QObject::connect(button, &QPushButton::pressed, button, [reveal] { reveal(true); });
    QObject::connect(button, &QPushButton::released, button, [reveal] { reveal(false); });
    return button;
}

QLabel* AddRuleNameCorner(QTabWidget* tabs) {
    auto* corner = new QWidget(tabs);
    auto* layout = new QHBoxLayout(corner);
    // Small side margins keep the caption and the name clear of the tab bar's edge.
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(new QLabel("规则名称", corner));
    auto* name = new QLabel(corner);
    // The caller puts the rule's name into the returned label, which is found by the name
    // Lrulename.
    name->setObjectName("Lrulename");
    name->setStyleSheet("color: blue");
    layout->addWidget(name);
    tabs->setCornerWidget(corner, Qt::TopRightCorner);
    return name;
}

}  // namespace gw::ui
