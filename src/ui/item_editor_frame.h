#pragma once
// The frame shared by the editors of plans and of the three kinds of rule: the group tree on the
// left, the settings of the current item on tabs on the right, "确定", "取消", "应用" and the
// add button below. The editors derive from it, add their tabs and follow currentItemChanged.
//
// The current item is one row of the kind's table held with its unwritten changes, as a bound
// dataset would hold it: the changes are written when another item becomes current, by Apply,
// by OK and by closing, and dropped by Cancel.
#include <QDialog>

#include <cstdint>
#include <optional>
#include <string_view>

#include "store/connection.h"
#include "store/item_groups.h"
#include "store/item_row.h"

class QAction;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;

namespace gw::ui {

class ItemTree;

inline constexpr const char* kEditorLoadFailed = "数据初始失败，请确认没有其他应用程序打开数据库！";

class ItemEditorFrame : public QDialog {
    Q_OBJECT
public:
    ItemEditorFrame(store::Connection& db, store::ItemKind kind, QWidget* parent = nullptr);

    // Builds the tree and selects the remembered item. False, after telling the user, when the
    // data cannot be read; the window must then not be shown.
    bool Load();

    store::ItemKind Kind() const { return kind_; }
    store::Connection& Database() { return db_; }
    int AddTab(QWidget* page, const QString& caption);
    QTabWidget* Tabs() const { return tabs_; }
    ItemTree* Tree() const { return tree_; }
    // Import and export of rule texts; null for plans.
    QAction* ImportAction() const { return import_; }
    QAction* ExportAction() const { return export_; }

    // 0 when no item is current.
    std::int64_t CurrentItemId() const { return row_ ? row_->id : 0; }
    // The current row's value with its unwritten change; NULL without a current item.
    store::FieldValue Field(std::string_view column) const;
    // The same for a text column; empty when it is NULL or not text.
    std::string TextField(std::string_view column) const;
    // Changes a column of the current row and enables Apply.
    void SetField(std::string_view column, store::FieldValue value);
    // Writes the unwritten changes; false (after telling the user) when they could not be.
    bool PostRow();
    void DiscardRow();
    // Reads the current row again, dropping its unwritten changes (after it was written elsewhere).
    void ReloadCurrentRow();
    // Every change of a setting calls this: it enables Apply.
    void MarkChanged();

signals:
    // The tabs show the settings of this item (0: none).
    void currentItemChanged(qint64 item_id);

protected:
    // The editors' own steps; each may refuse by returning false.
    virtual bool ApplyChecks() { return true; }
    virtual bool OkChecks() { return true; }
    virtual bool CloseChecks() { return true; }
    // Before the confirmed deletion of an item; false keeps the item (the editor has said why).
    virtual bool BeforeDeleteItem(std::int64_t item_id) { return true; }
    // After an item or group was added, copied, renamed, moved or deleted.
    virtual void TreeChanged() {}

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildActions();
    void MoveTo(std::int64_t item_id);
    void OnSelectionChanged();
    void UpdateActions(QTreeWidgetItem* node);
    void OnMenu(QTreeWidgetItem* node, const QPoint& at);
    void OnAddGroup();
    void OnAddItem();
    void OnCopyItem();
    void OnDelete();
    void OnNameEdited(QTreeWidgetItem* node, const QString& typed);
    void OnItemDropped(QTreeWidgetItem* node, QTreeWidgetItem* target);
    void OnExpand(bool expand);
    void OnApply();
    void OnOk();
    // The closing steps; false when the editor refuses to close.
    bool FinishClosing(bool discard);

    store::Connection& db_;
    store::ItemKind kind_;
    std::optional<store::ItemRow> row_;
    store::FieldChanges changes_;
    std::int64_t remembered_ = 0;
    // Selections made while the tree is built move nothing.
    bool ready_ = false;
    bool closed_ = false;

    ItemTree* tree_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* add_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* add_item_ = nullptr;
    QAction* copy_item_ = nullptr;
    QAction* add_group_ = nullptr;
    QAction* expand_ = nullptr;
    QAction* collapse_ = nullptr;
    QAction* rename_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* import_ = nullptr;
    QAction* export_ = nullptr;
};

}  // namespace gw::ui
