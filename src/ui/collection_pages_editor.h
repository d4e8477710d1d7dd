#pragma once
// The collection rule window's tab "采集页": the collection pages in order, the data items each
// page takes, and the rule and composition that lead from a page to the next one, kept in
// pagesname, pagesitem, pagesrule and pagesurl of the current row.
#include <QWidget>

#include "engine/step_test_fields.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace gw::ui {

class ItemEditorFrame;

class CollectionPagesEditor : public QWidget {
    Q_OBJECT
public:
    CollectionPagesEditor(ItemEditorFrame& frame, QWidget* parent = nullptr);

    // Fills the lists again from the row and clears the editor; unsaved edits are dropped.
    void Reset();
    // The tab is shown: reset, then the first page is selected and loaded.
    void Shown();
    void LoadPage();
    bool SavePage();
    void AddPage();
    void DeletePage();
    // Selects a data item that no page takes yet in the list of waiting items.
    void SelectWaitingItem(const QString& item);
    // The page as the editor shows it, saved or not, for its step tests.
    void FillTest(engine::FieldTestInput& input) const;

private:
    void FillWaitingItems();
    void MoveItem(QListWidget* from, QListWidget* to);
    void Edited();

    ItemEditorFrame& frame_;
    QListWidget* pages_ = nullptr;
    QLineEdit* name_ = nullptr;
    QListWidget* page_items_ = nullptr;
    QListWidget* waiting_ = nullptr;
    QPlainTextEdit* rule_ = nullptr;
    QLineEdit* url_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* delete_ = nullptr;
    QWidget* editors_ = nullptr;
    bool loading_ = false;
};

}  // namespace gw::ui
