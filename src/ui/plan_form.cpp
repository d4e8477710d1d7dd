/*
 * Helpers that create one labelled control, place it on a grid row or under a parent, and bind it
 * to a plan column through the FieldBinder. Each returns its control, so callers can add a
 * tooltip, keep a pointer or place it themselves. Controls placed on a grid are parented to the
 * grid's parent widget, so the grid must already be installed on a widget.
 */
#include "ui/plan_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/field_binder.h"

namespace gw::ui {

QLineEdit* AddNumberRow(FieldBinder& binder, QGridLayout* grid, int row, const QString& label, const char* column,
                        const QString& unit, const QString& hint, int fallback) {
    QWidget* parent = grid->parentWidget();
    auto* field = new QLineEdit(parent);
    field->setObjectName(column);
    field->setToolTip(hint);
    // Five digits and a little room.
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance("0000000") + 16);
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(field);
    grid->addWidget(caption, row, 0);
    grid->addWidget(field, row, 1);
    grid->addWidget(new QLabel(unit, parent), row, 2);
    // The binder gets the column, the range 0 to kPlanNumberMax and the caller's fallback, for
    // example 30 for plandelay.
    binder.BindNumber(field, column, 0, kPlanNumberMax, fallback);
    return field;
}

QLineEdit* AddTextRow(FieldBinder& binder, QGridLayout* grid, int row, const QString& label, const char* column) {
    QWidget* parent = grid->parentWidget();
    auto* field = new QLineEdit(parent);
    field->setObjectName(column);
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(field);
    grid->addWidget(caption, row, 0);
    grid->addWidget(field, row, 1);
    binder.BindText(field, column);
    return field;
}

QComboBox* AddChoiceRow(FieldBinder& binder, QGridLayout* grid, int row, const QString& label, const char* name,
                        const char* column, std::initializer_list<std::pair<const char*, int>> entries) {
    QWidget* parent = grid->parentWidget();
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Each item carries its value as qlonglong data, so the list order may differ from the stored
    // numbers, as in chkmode's order 3, 0, 1, 2.
    for (const auto& [text, value] : entries) box->addItem(text, QVariant::fromValue<qlonglong>(value));
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(box);
    grid->addWidget(caption, row, 0);
    grid->addWidget(box, row, 1);
    binder.BindChoice(box, column);
    return box;
}

// name becomes the object name and column the bound field; the two may differ.
QCheckBox* AddCheck(FieldBinder& binder, QWidget* parent, const char* name, const QString& text, const char* column,
                    const QString& hint) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    // An empty hint leaves the box without a tooltip.
    if (!hint.isEmpty()) box->setToolTip(hint);
    binder.BindCheck(box, column);
    return box;
}

}  // namespace gw::ui
