#pragma once
// The pieces the intermediate and publish rule windows' tabs are made of: bound fields with their
// object names, captions beside them, notes, and the "显示" button that shows a masked field only
// while it is held down.
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace gw::ui {

class FieldBinder;

// The shade of the Windows program's notes.
inline constexpr const char* kNoteMaroon = "#800000";
inline constexpr const char* kNoteGrey = "#808080";

QLineEdit* NumberField(FieldBinder& binder, QWidget* parent, const char* name, const char* column, int low,
                       int high, int fallback);
QLineEdit* TextField(FieldBinder& binder, QWidget* parent, const char* name, const char* column);
QComboBox* ChoiceBox(FieldBinder& binder, QWidget* parent, const char* name, const char* column,
                     std::initializer_list<std::pair<const char*, int>> entries);
QPlainTextEdit* MemoField(FieldBinder& binder, QWidget* parent, const char* name, const char* column);
QLabel* Note(QWidget* parent, const QString& text, const char* colour);
// A caption in column 0 of the grid row, with the control as its buddy in column 1 (spanning span columns).
void AddRow(QGridLayout* grid, int row, const QString& caption, QWidget* control, int span = 1);

// "规则名称" and the rule's name in blue (Lrulename) at the top right of the tabs; returns the name's label.
QLabel* AddRuleNameCorner(QTabWidget* tabs);

// Masks the field ("*"); the button shows its text while it is pressed and masks it again when released.
QPushButton* RevealButton(QWidget* parent, const char* name, QLineEdit* field);
// The same for any control: reveal(true) on press, reveal(false) on release.
QPushButton* RevealButton(QWidget* parent, const char* name, std::function<void(bool)> reveal);

}  // namespace gw::ui
