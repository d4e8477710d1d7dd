/*
 * A modal dialog that edits one kind of stored item: a tree of groups and items on the left, tabs
 * added by subclasses on the right, and Add, OK, Cancel and Apply buttons. Load fills the tree and
 * makes the remembered item current. Selecting an item calls MoveTo, which posts the previous
 * row's pending changes, reads the new row and emits currentItemChanged for the tabs. Tabs read
 * with Field, which prefers queued changes, and write with SetField, which only queues until
 * PostRow writes. Tree actions write to the store at once. Closing goes through FinishClosing,
 * which runs CloseChecks, posts or discards, and remembers the selection.
 */
#include "ui/item_editor_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <strings.h>

#include "rules/text.h"
#include "ui/item_tree.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

// Per-kind names and captions for the window, tree, add button and menu actions; rule_texts adds
// import and export to the menu.
struct KindTexts {
    const char* window;
    const char* caption;
    const char* tree;
    const char* add_button;
    const char* add_action;
    const char* copy_action;
    bool rule_texts;
};

// The row is picked by the kind's integer value, so the rows must follow the enum's order.
const KindTexts& TextsOf(store::ItemKind kind) {
    static const KindTexts texts[] = {
        {"TFrm_plan", "方案设定", "T_plan", "新建方案", "添加方案", "复制方案", false},
        {"TFrm_pz_cj", "采集配置", "T_cj", "新建规则", "添加规则", "复制规则", true},
        {"TFrm_pz_mg", "中间配置", "T_key", "新建规则", "添加规则", "复制规则", true},
        {"TFrm_pz_post", "发布配置", "T_post", "新建规则", "添加规则", "复制规则", true},
    };
    return texts[static_cast<int>(kind)];
}

// Compares column names case-insensitively and only at equal length; for example, "ImgWZ" matches
// "imgwz" but not "imgwz2".
bool SameColumn(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Tree order as the nodes are laid out, expanded or not.
QTreeWidgetItem* NextInTreeOrder(QTreeWidget* tree, QTreeWidgetItem* node) {
    // Works in pre-order: the first child if there is one, otherwise the next sibling of the node
    // or of its nearest ancestor that has one. For example, the last item of group A leads to
    // group B, and the last item of the last group leads to null.
    if (node->childCount() > 0) return node->child(0);
    for (QTreeWidgetItem* at = node; at; at = at->parent()) {
        QTreeWidgetItem* parent = at->parent();
        const int index = parent ? parent->indexOfChild(at) : tree->indexOfTopLevelItem(at);
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        if (index + 1 < count) return parent ? parent->child(index + 1) : tree->topLevelItem(index + 1);
    }
    return nullptr;
}

// Returns the parent when the node is the first child; for the first top-level node that parent is
// null. Otherwise it descends to the deepest last child of the previous sibling, so that a group's
// last item comes before the next group.
QTreeWidgetItem* PreviousInTreeOrder(QTreeWidget* tree, QTreeWidgetItem* node) {
    QTreeWidgetItem* parent = node->parent();
    const int index = parent ? parent->indexOfChild(node) : tree->indexOfTopLevelItem(node);
    if (index == 0) return parent;
    QTreeWidgetItem* before = parent ? parent->child(index - 1) : tree->topLevelItem(index - 1);
    while (before->childCount() > 0) before = before->child(before->childCount() - 1);
    return before;
}

}  // namespace

ItemEditorFrame::ItemEditorFrame(store::Connection& db, store::ItemKind kind, QWidget* parent)
    : QDialog(parent), db_(db), kind_(kind) {
    const KindTexts& texts = TextsOf(kind);
    setObjectName(texts.window);
    setWindowTitle(texts.caption);
    setModal(true);
    resize(900, 620);

    tree_ = new ItemTree(this);
    tree_->setObjectName(texts.tree);
    tree_->setToolTip("点击鼠标右键显示操作菜单");
    auto* hint = new QLabel("在上方单击鼠标右键操作更多", this);
    hint->setObjectName("Lhint");
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("Pages");

    add_ = new QPushButton(texts.add_button, this);
    add_->setObjectName("Btn_add");
    ok_ = new QPushButton("确定", this);
    ok_->setObjectName("Btn_ok");
    cancel_ = new QPushButton("取消", this);
    cancel_->setObjectName("Btn_cancel");
    apply_ = new QPushButton("应用", this);
    apply_->setObjectName("Btn_apply");
    // Apply stays disabled until MarkChanged runs; only OnApply disables it again.
    apply_->setEnabled(false);
    // Enter in a setting's field must not close the window.
    for (QPushButton* button : {add_, ok_, cancel_, apply_}) button->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(tree_, 1);
    left->addWidget(hint);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(tabs_, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // The actions must exist before any signal can call UpdateActions.
    BuildActions();
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &ItemEditorFrame::OnSelectionChanged);
    connect(tree_, &ItemTree::menuRequested, this, &ItemEditorFrame::OnMenu);
    connect(tree_, &ItemTree::nameEdited, this, &ItemEditorFrame::OnNameEdited);
    connect(tree_, &ItemTree::itemDropped, this, &ItemEditorFrame::OnItemDropped);
    connect(add_, &QPushButton::clicked, this, &ItemEditorFrame::OnAddItem);
    connect(ok_, &QPushButton::clicked, this, &ItemEditorFrame::OnOk);
    connect(cancel_, &QPushButton::clicked, this, &ItemEditorFrame::reject);
    connect(apply_, &QPushButton::clicked, this, &ItemEditorFrame::OnApply);
}

// Each action is added to the tree, so its shortcut works there, and to the context menu. Import
// and export are created only for kinds with rule_texts and are connected to nothing here.
void ItemEditorFrame::BuildActions() {
    const KindTexts& texts = TextsOf(kind_);
    menu_ = new QMenu(this);
    auto action = [this](const QString& text, const QKeySequence& keys, void (ItemEditorFrame::*slot)()) {
        auto* item = new QAction(text, this);
        item->setShortcut(keys);
        // The keys work while the tree has the focus, as its menu's keys do.
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        tree_->addAction(item);
        menu_->addAction(item);
        if (slot) connect(item, &QAction::triggered, this, slot);
        return item;
    };
    add_item_ = action(texts.add_action, QKeySequence(Qt::ALT | Qt::Key_I), &ItemEditorFrame::OnAddItem);
    copy_item_ = action(texts.copy_action, QKeySequence(Qt::ALT | Qt::Key_C), &ItemEditorFrame::OnCopyItem);
    add_group_ = action("添加组", QKeySequence(Qt::ALT | Qt::Key_G), &ItemEditorFrame::OnAddGroup);
    menu_->addSeparator();
    expand_ = action("展开全部", QKeySequence(Qt::ALT | Qt::Key_E), nullptr);
    connect(expand_, &QAction::triggered, this, [this] { OnExpand(true); });
    collapse_ = action("折叠全部", QKeySequence(Qt::ALT | Qt::Key_L), nullptr);
    connect(collapse_, &QAction::triggered, this, [this] { OnExpand(false); });
    menu_->addSeparator();
    rename_ = action("重命名", QKeySequence(Qt::ALT | Qt::Key_R), nullptr);
    connect(rename_, &QAction::triggered, this, [this] { tree_->BeginRename(tree_->SelectedNode()); });
    delete_ = action("删除", QKeySequence(Qt::ALT | Qt::Key_Delete), &ItemEditorFrame::OnDelete);
    if (texts.rule_texts) {
        menu_->addSeparator();
        import_ = action("导入...", QKeySequence(Qt::ALT | Qt::Key_N), nullptr);
        export_ = action("导出...", QKeySequence(Qt::ALT | Qt::Key_O), nullptr);
    }
    // With no node, copy is hidden, and rename and delete are disabled.
    UpdateActions(nullptr);
}

// Returns false, after a warning, when any store read fails. In that case closed_ is set, so
// reject and close skip FinishClosing and the remembered item is not overwritten.
bool ItemEditorFrame::Load() {
    std::vector<store::TreeGroup> groups;
    std::int64_t first = 0;
    try {
        remembered_ = store::RememberedItem(db_, kind_);
        store::AdoptOrphans(db_, kind_);
        groups = store::ReadGroupTree(db_, kind_);
        first = store::FirstItemId(db_, kind_);
    } catch (const store::StoreError&) {
        closed_ = true;  // nothing to remember
        ShowWarning(parentWidget(), kEditorLoadFailed);
        return false;
    }
    // While ready_ is false, selection changes made by filling and selecting nodes do not move the
    // row.
    ready_ = false;
    tree_->clear();
    QTreeWidgetItem* remembered_node = nullptr;
    for (const store::TreeGroup& group : groups) {
        QTreeWidgetItem* group_node = tree_->AddGroupNode(group.id, QString::fromStdString(group.name));
        for (const store::TreeItem& item : group.items) {
            QTreeWidgetItem* node = tree_->AddItemNode(group_node, item.id, QString::fromStdString(item.name));
            // If the id appears more than once, the first matching node is kept.
            if (item.id == remembered_ && !remembered_node) remembered_node = node;
        }
    }
    tree_->SortNodes();
    if (remembered_node) {
        tree_->expandItem(remembered_node->parent());
        tree_->SelectNode(remembered_node);
    }
    ready_ = true;
    // Without the remembered item the first row stays current while nothing is selected.
    MoveTo(remembered_node ? remembered_ : first);
    UpdateActions(tree_->SelectedNode());
    return true;
}

// Returns the index of the new tab.
int ItemEditorFrame::AddTab(QWidget* page, const QString& caption) { return tabs_->addTab(page, caption); }

// A queued change wins over the stored row. Without a row and without a queued change, the result
// is an empty FieldValue.
store::FieldValue ItemEditorFrame::Field(std::string_view column) const {
    for (const auto& [name, value] : changes_)
        if (SameColumn(name, column)) return value;
    return row_ ? row_->Value(column) : store::FieldValue{};
}

// Values that are not strings, and missing values, give an empty string.
std::string ItemEditorFrame::TextField(std::string_view column) const {
    const store::FieldValue value = Field(column);
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

// Without a current row the value is dropped, and Apply stays as it is. The queue holds each
// column once: a later write to "IMGWZ" replaces the pending "imgwz" and keeps the first spelling.
void ItemEditorFrame::SetField(std::string_view column, store::FieldValue value) {
    if (!row_) return;
    MarkChanged();
    for (auto& [name, pending] : changes_) {
        if (SameColumn(name, column)) {
            pending = std::move(value);
            return;
        }
    }
    changes_.emplace_back(std::string(column), std::move(value));
}

// Returns true when there is nothing to write. On success it clears the queue and rereads the row,
// keeping the old row if the reread returns nothing. On failure the queue is kept, a warning is
// shown and false is returned.
bool ItemEditorFrame::PostRow() {
    if (!row_ || changes_.empty()) return true;
    const std::string table = store::InfoOf(kind_).table;
    try {
        store::WriteItemFields(db_, table, row_->id, changes_);
        changes_.clear();
        if (auto fresh = store::ReadItemRow(db_, table, row_->id)) row_ = std::move(fresh);
        return true;
    } catch (const store::StoreError& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
        return false;
    }
}

// Only the queue is dropped; the current row stays.
void ItemEditorFrame::DiscardRow() { changes_.clear(); }

// Resetting the row first stops MoveTo from returning early on the same id, and leaves PostRow
// nothing to write. The row is then reread from the store and currentItemChanged is emitted again.
void ItemEditorFrame::ReloadCurrentRow() {
    const std::int64_t id = CurrentItemId();
    row_.reset();
    changes_.clear();
    MoveTo(id);
}

void ItemEditorFrame::MarkChanged() { apply_->setEnabled(true); }

// Moving to the item already current does nothing and emits nothing. Otherwise the queue is posted
// and then cleared before the new row is read. A failed read leaves no row, and 0 is emitted.
void ItemEditorFrame::MoveTo(std::int64_t item_id) {
    if (row_ && row_->id == item_id) return;
    PostRow();
    changes_.clear();
    row_.reset();
    if (item_id != 0) {
        try {
            row_ = store::ReadItemRow(db_, store::InfoOf(kind_).table, item_id);
        } catch (const store::StoreError& failure) {
            ShowWarning(this, QString::fromUtf8(failure.what()));
        }
    }
    emit currentItemChanged(CurrentItemId());
}

// Group nodes update the actions but leave the current row in place.
void ItemEditorFrame::OnSelectionChanged() {
    QTreeWidgetItem* node = tree_->SelectedNode();
    UpdateActions(node);
    if (ready_ && ItemTree::IsItemNode(node)) MoveTo(ItemTree::ItemIdOf(node));
}

// Copy is shown only for items. Rename needs any node. Delete needs an item or a group without
// children. Export needs an item.
void ItemEditorFrame::UpdateActions(QTreeWidgetItem* node) {
    const bool item = ItemTree::IsItemNode(node);
    copy_item_->setVisible(item);
    rename_->setEnabled(node != nullptr);
    delete_->setEnabled(item || (node && node->childCount() == 0));
    if (export_) export_->setEnabled(item);
}

// The menu is set up for the clicked node while it is open, then set up again for the selection
// once exec returns.
void ItemEditorFrame::OnMenu(QTreeWidgetItem* node, const QPoint& at) {
    UpdateActions(node);
    menu_->exec(at);
    UpdateActions(tree_->SelectedNode());
}

// The group is added to the store first; the tree only shows what was created, and its name is
// opened for editing.
void ItemEditorFrame::OnAddGroup() {
    store::TreeGroup group;
    try {
        group = store::AddGroup(db_, kind_);
    } catch (const store::StoreError& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
        return;
    }
    QTreeWidgetItem* node = tree_->AddGroupNode(group.id, QString::fromStdString(group.name));
    tree_->SortNodes();
    tree_->SelectNode(node);
    MarkChanged();
    TreeChanged();
    tree_->BeginRename(node);
}

// A selected item adds to its own group. Pending changes are posted first; selecting the new node
// afterwards makes it the current row through OnSelectionChanged.
void ItemEditorFrame::OnAddItem() {
    QTreeWidgetItem* selected = tree_->SelectedNode();
    if (!selected) {
        ShowInformation(this, "请选择分组");
        return;
    }
    QTreeWidgetItem* group = ItemTree::IsItemNode(selected) ? selected->parent() : selected;
    tree_->expandItem(group);
    PostRow();
    store::TreeItem item;
    try {
        item = store::AddItem(db_, kind_, ItemTree::GroupIdOf(group));
    } catch (const store::StoreError& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
        return;
    }
    QTreeWidgetItem* node = tree_->AddItemNode(group, item.id, QString::fromStdString(item.name));
    tree_->SortNodes();
    tree_->SelectNode(node);
    MarkChanged();
    TreeChanged();
    tree_->BeginRename(node);
}

void ItemEditorFrame::OnCopyItem() {
    QTreeWidgetItem* selected = tree_->SelectedNode();
    if (!ItemTree::IsItemNode(selected)) {
        ShowInformation(this, "请选择要复制的项");
        return;
    }
    // The copy takes the settings as they stand, unwritten changes included.
    if (!PostRow()) return;
    // The store gets the source's name as shown; an empty result means nothing was copied and the
    // tree is left alone.
    const auto copy = store::CopyItem(db_, kind_, ItemTree::ItemIdOf(selected), selected->text(0).toStdString());
    if (!copy) return;
    QTreeWidgetItem* node = tree_->AddItemNode(selected->parent(), copy->id, QString::fromStdString(copy->name));
    tree_->SortNodes();
    tree_->SelectNode(node);
    MarkChanged();
    TreeChanged();
    tree_->BeginRename(node);
}

// A node whose item id is 0 is treated as a group. An item can be vetoed by BeforeDeleteItem. If
// the deleted item was current, its queued changes are dropped unwritten and 0 is emitted. The
// next selection is found before the node is freed: the next node in tree order, or else the
// previous one.
void ItemEditorFrame::OnDelete() {
    QTreeWidgetItem* node = tree_->SelectedNode();
    if (!node) return;
    if (!AskYesNo(this, "询问", "是否要删除？")) return;
    const std::int64_t item_id = ItemTree::ItemIdOf(node);
    if (item_id != 0) {
        if (!BeforeDeleteItem(item_id)) return;
        try {
            store::DeleteItem(db_, kind_, item_id);
        } catch (const store::StoreError& failure) {
            ShowWarning(this, QString::fromUtf8(failure.what()));
            return;
        }
        if (CurrentItemId() == item_id) {
            changes_.clear();
            row_.reset();
            emit currentItemChanged(0);
        }
    } else {
        if (node->childCount() > 0) {
            ShowInformation(this, "该分组非空，不能删除");
            return;
        }
        // Asks the store as well, since the tree check alone does not decide that a group is
        // empty.
        switch (store::DeleteGroup(db_, kind_, ItemTree::GroupIdOf(node))) {
            case store::GroupDelete::deleted:
                break;
            case store::GroupDelete::not_empty:
                ShowInformation(this, "该分组非空，不能删除");
                return;
            case store::GroupDelete::failed:
                return;  // the tree keeps showing what the database holds
        }
    }
    QTreeWidgetItem* next = NextInTreeOrder(tree_, node);
    if (!next) next = PreviousInTreeOrder(tree_, node);
    delete node;
    tree_->SelectNode(next);
    MarkChanged();
    TreeChanged();
}

// A name that equals the old one after TrimControls changes nothing. The check fills name with the
// name to use. An item's new name is queued on its row, so the item is made current first. A group
// is renamed in the store at once.
void ItemEditorFrame::OnNameEdited(QTreeWidgetItem* node, const QString& typed) {
    const std::string old_name = node->text(0).toStdString();
    const std::string typed_name = typed.toStdString();
    if (rules::TrimControls(typed_name) == old_name) return;
    const bool item = ItemTree::IsItemNode(node);
    std::string name;
    store::NameCheck check;
    try {
        check = item ? store::CheckItemName(db_, kind_, typed_name, name)
                     : store::CheckGroupName(db_, kind_, typed_name, name);
    } catch (const store::StoreError& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
        return;
    }
    if (check != store::NameCheck::ok) {
        ShowInformation(this, QString::fromStdString(store::NameCheckMessage(check)));
        return;
    }
    if (item) {
        MoveTo(ItemTree::ItemIdOf(node));
        // Stops if the item's row could not be read, since the name would otherwise go to no row.
        if (CurrentItemId() != ItemTree::ItemIdOf(node)) return;
        // Written with the rest of the row.
        SetField("name", name);
    } else {
        if (!store::RenameGroup(db_, ItemTree::GroupIdOf(node), name)) return;
        MarkChanged();
    }
    TreeChanged();
    node->setText(0, QString::fromStdString(name));
    tree_->SortNodes();
    tree_->scrollToItem(node);
}

// Dropping on an item moves into that item's group. Dropping into the node's own group, or onto no
// group, does nothing. The store move comes first. The current row is reread so that it carries
// its new group.
void ItemEditorFrame::OnItemDropped(QTreeWidgetItem* node, QTreeWidgetItem* target) {
    QTreeWidgetItem* group = ItemTree::IsItemNode(target) ? target->parent() : target;
    if (!group || group == node->parent()) return;
    const std::int64_t item_id = ItemTree::ItemIdOf(node);
    const std::int64_t group_id = ItemTree::GroupIdOf(group);
    if (!store::MoveItem(db_, kind_, item_id, group_id)) return;
    if (row_ && row_->id == item_id) {
        try {
            if (auto fresh = store::ReadItemRow(db_, store::InfoOf(kind_).table, item_id)) row_ = std::move(fresh);
        } catch (const store::StoreError& failure) {
            // the row read before stays; only its group differs
            ShowWarning(this, QString::fromUtf8(failure.what()));
        }
    }
    // Removing and re-adding the node changes the selection; with ready_ off, those changes do not
    // post or reload the row.
    const bool was_ready = ready_;
    ready_ = false;  // the node is the same item before and after the move
    node->parent()->removeChild(node);
    ItemTree::SetGroupIdOf(node, group_id);
    group->addChild(node);
    tree_->SortNodes();
    tree_->expandItem(group);
    tree_->SelectNode(node);
    ready_ = was_ready;
    MarkChanged();
    TreeChanged();
}

// Scrolls to the top in both cases, so the view starts at the first group.
void ItemEditorFrame::OnExpand(bool expand) {
    if (expand) tree_->expandAll();
    else tree_->collapseAll();
    tree_->scrollToTop();
}

// A subclass can veto with ApplyChecks, and then nothing is written.
void ItemEditorFrame::OnApply() {
    if (!ApplyChecks()) return;
    PostRow();
    apply_->setEnabled(false);
}

// OK posts through FinishClosing and accepts only if no check vetoes.
void ItemEditorFrame::OnOk() {
    if (!OkChecks()) return;
    if (FinishClosing(false)) done(QDialog::Accepted);
}

// After a failed Load, or after closing has already finished, the dialog simply rejects. Otherwise
// queued changes are dropped before FinishClosing, so Cancel never writes them.
void ItemEditorFrame::reject() {
    if (closed_) {
        QDialog::reject();
        return;
    }
    DiscardRow();
    if (FinishClosing(true)) QDialog::reject();
}

// Closing the window posts like OK. A veto from CloseChecks keeps the window open.
void ItemEditorFrame::closeEvent(QCloseEvent* event) {
    if (!FinishClosing(false)) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Runs its work once; after that closed_ makes it return true at once. The selected item, if any,
// replaces the remembered one. A group selection keeps the one from Load. CloseChecks can veto
// before anything is written.
bool ItemEditorFrame::FinishClosing(bool discard) {
    if (closed_) return true;
    QTreeWidgetItem* node = tree_->SelectedNode();
    if (ItemTree::IsItemNode(node)) remembered_ = ItemTree::ItemIdOf(node);
    if (!CloseChecks()) return false;
    if (discard) DiscardRow();
    else PostRow();
    store::RememberItem(db_, kind_, remembered_);  // a failure only loses the selection
    closed_ = true;
    return true;
}

}  // namespace gw::ui
