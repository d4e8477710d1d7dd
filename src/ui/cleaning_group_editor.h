#pragma once
// The collection rule window's tab "数据整理": the rule's cleaning groups, each an ordered grid of
// search texts and replacements, kept in zhengliname and zhengliitem of the current row; the
// preset rules, and a group's text out and in through the transfer window.
#include <QWidget>

#include "engine/step_test_fields.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace gw::ui {

class RuleEditor;

class CleaningGroupEditor : public QWidget {
    Q_OBJECT
public:
    CleaningGroupEditor(RuleEditor& editor, QWidget* parent = nullptr);

    void Reset();
    void LoadCleaningGroup();
    bool SaveCleaningGroup();
    // Selects and loads the group of that name, when there is one.
    void SelectGroup(const QString& name);
    // Appends one row per find text of the preset, with an empty replacement.
    void AddPreset(const QString& caption);

    void AddGroup();
    void CopyGroup();
    void DeleteGroup();

    // The group as the grid shows it, saved or not, for its step test.
    void FillTest(engine::FieldTestInput& input) const;
    void FocusSearchCell(int row);

private:
    void AddRow(const QString& search, const QString& replacement);
    void MoveRow(int by);
    void EditCell();
    void RowsEdited();

    RuleEditor& editor_;
    QListWidget* groups_ = nullptr;
    QLineEdit* name_ = nullptr;
    QTableWidget* rules_ = nullptr;
    QToolButton* presets_ = nullptr;
    QPushButton* add_rule_ = nullptr;
    QPushButton* delete_rule_ = nullptr;
    QPushButton* save_ = nullptr;
    bool loading_ = false;
};

}  // namespace gw::ui
