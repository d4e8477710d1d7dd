#pragma once
// The collection rule window's tab "数据项": the rule's data items with their rules and options,
// kept in userparaname, userpararule and userparaflag of the current row. One entry is edited
// at a time and written back by its save.
#include <QWidget>

#include <string>

#include "engine/step_test.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace gw::ui {

class ItemEditorFrame;

class DataItemsEditor : public QWidget {
    Q_OBJECT
public:
    DataItemsEditor(ItemEditorFrame& frame, QWidget* parent = nullptr);

    // Fills the list again from the row and clears the editor; unsaved edits are dropped.
    void Reset();
    void LoadDataItem();
    // The group box offers the rule's cleaning groups as they stand now, the choice kept.
    void RefreshGroups();
    // Stores the selected entry; false when it was refused (the user has been told why).
    bool SaveDataItem();
    void AddDataItem();
    void DeleteDataItems();
    // The item as the editor shows it, saved or not, for its step test.
    engine::ItemTest ShownTest() const;

signals:
    // A saved item with a rule that no page takes: the page tab is to offer it.
    void pageNeeded(const QString& item);
    // The group button: the cleaning tab is to show the group (empty: none).
    void groupWanted(const QString& group);

private:
    void OnOptionClicked(QCheckBox* box);
    void ApplyBuiltInLimits(const QString& name);
    void Edited();

    ItemEditorFrame& frame_;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* group_ = nullptr;
    QCheckBox* many_ = nullptr;
    QCheckBox* decode_ = nullptr;
    QCheckBox* download_ = nullptr;
    QCheckBox* is_url_ = nullptr;
    QCheckBox* paged_ = nullptr;
    QCheckBox* not_empty_ = nullptr;
    QCheckBox* rewrite_ = nullptr;
    QCheckBox* trim_ = nullptr;
    QLineEdit* extension_ = nullptr;
    QPlainTextEdit* rule_ = nullptr;
    QWidget* rule_tags_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* delete_ = nullptr;
    // Filling the controls is no edit.
    bool loading_ = false;
};

}  // namespace gw::ui
