#pragma once
// The publish rule's parameter grid (paralist): one row per parameter with its name and value
// template, edited in place or in the value editor, moved, and taken out or in as a parameter
// value text. Edits stay in the grid until they are saved ("保存", Apply, OK, closing): then they
// are checked against the rule's name fields and written as paralist and paralistvalue.
#include <QWidget>

#include <cstdint>
#include <vector>

#include "store/parameter_grid.h"

class QPushButton;
class QTableWidget;

namespace gw::ui {

class RuleEditor;

class PublishParameterGrid : public QWidget {
    Q_OBJECT
public:
    PublishParameterGrid(RuleEditor& editor, QWidget* parent = nullptr);

    // Shows the current rule's rows; nothing is waiting to be saved.
    void Load();
    // Ends an edit still open in a cell, keeping what was typed.
    void CommitEdit();
    // True while the grid holds edits that are not yet stored.
    bool HasUnsavedEdits() const;
    // Checks the rows and writes both columns (SaveParams). False, after showing why with the
    // offending cell focused, when a row is refused; the edits then stay waiting.
    bool Save(const store::ParameterNameFields& fields);
    std::vector<store::ParameterValue> Rows() const;
    // The rule whose rows the grid shows.
    std::int64_t RuleId() const { return rule_id_; }
    QTableWidget* Table() const { return table_; }

signals:
    // "保存" was pressed; the owner checks the rows against the name fields and saves them.
    void saveRequested();

private:
    void AppendRow(const store::ParameterValue& row);
    void SetValueButton(int row);
    void OnCellChanged(int row, int column);
    void OnEditValue(QWidget* button);
    void MoveSelected(int by);
    void MarkUnsaved();

    RuleEditor& editor_;
    QTableWidget* table_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* save_ = nullptr;
    // Filling the grid is no edit.
    bool loaded_ = false;
    std::int64_t rule_id_ = 0;
};

}  // namespace gw::ui
