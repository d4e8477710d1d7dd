#pragma once
// The rows the plan editor's tabs are made of: a label, the bound control and its unit.
#include <QString>

#include <initializer_list>
#include <string>
#include <utility>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace gw::ui {

class FieldBinder;

// Numbers of a plan accept 0 to 99999.
inline constexpr int kPlanNumberMax = 99999;

QLineEdit* AddNumberRow(FieldBinder& binder, QGridLayout* grid, int row, const QString& label, const char* column,
                        const QString& unit, const QString& hint, int fallback);
QLineEdit* AddTextRow(FieldBinder& binder, QGridLayout* grid, int row, const QString& label, const char* column);
QComboBox* AddChoiceRow(FieldBinder& binder, QGridLayout* grid, int row, const QString& label, const char* name,
                        const char* column, std::initializer_list<std::pair<const char*, int>> entries);
QCheckBox* AddCheck(FieldBinder& binder, QWidget* parent, const char* name, const QString& text, const char* column,
                    const QString& hint);

}  // namespace gw::ui
