/*
 * Shows groups and their items as a two-level QTreeWidget whose nodes carry both ids in data roles
 * and sort by a Chinese collator. Renames and drops change no data themselves. commitData keeps
 * the typed text, closeEditor then emits nameEdited, and dropEvent emits itemDropped, so the frame
 * checks and stores each change. A right click selects the node under the cursor before
 * menuRequested is emitted.
 */
#include "ui/item_tree.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace gw::ui {
namespace {

// Each node stores both ids in column 0; a group node has item id 0, which is how IsItemNode tells
// the two apart.
constexpr int kGroupIdRole = Qt::UserRole;
constexpr int kItemIdRole = Qt::UserRole + 1;
// The rows at either edge of the tree that scroll it while an item is dragged.
constexpr int kScrollMargin = 22;

// Built once, at first use, and shared by every comparison made while sorting.
const QCollator& PinyinOrder() {
    static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    return collator;
}

class SortedNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // sortItems calls this, so groups, and items within each group, sort by the collator's order
    // of their names rather than by code point.
    bool operator<(const QTreeWidgetItem& other) const override {
        return PinyinOrder().compare(text(0), other.text(0)) < 0;
    }
};

QTreeWidgetItem* NewNode(std::int64_t group_id, std::int64_t item_id, const QString& name) {
    auto* node = new SortedNode(QStringList{name});
    node->setData(0, kGroupIdRole, QVariant::fromValue<qint64>(group_id));
    node->setData(0, kItemIdRole, QVariant::fromValue<qint64>(item_id));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    // Only item nodes may be dragged; groups still accept drops, so an item can be dropped onto a
    // group node.
    if (item_id != 0) flags |= Qt::ItemIsDragEnabled;
    node->setFlags(flags);
    node->setIcon(0, QApplication::style()->standardIcon(item_id != 0 ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
    return node;
}

}  // namespace

ItemTree::ItemTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No built-in trigger opens an editor; a rename starts only through BeginRename, which sets
    // renaming_.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setAutoScroll(true);
    setAutoScrollMargin(kScrollMargin);
    // The selection stays visible when the tree has no focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
    // Double click renames, because expanding on double click was turned off above.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) { BeginRename(node); });
}

QTreeWidgetItem* ItemTree::AddGroupNode(std::int64_t group_id, const QString& name) {
    QTreeWidgetItem* node = NewNode(group_id, 0, name);
    addTopLevelItem(node);
    return node;
}

QTreeWidgetItem* ItemTree::AddItemNode(QTreeWidgetItem* group, std::int64_t item_id, const QString& name) {
    QTreeWidgetItem* node = NewNode(GroupIdOf(group), item_id, name);
    group->addChild(node);
    return node;
}

void ItemTree::SortNodes() { sortItems(0, Qt::AscendingOrder); }

// A null node yields 0, so callers may pass SelectedNode() unchecked.
std::int64_t ItemTree::GroupIdOf(const QTreeWidgetItem* node) {
    return node ? node->data(0, kGroupIdRole).toLongLong() : 0;
}

std::int64_t ItemTree::ItemIdOf(const QTreeWidgetItem* node) {
    return node ? node->data(0, kItemIdRole).toLongLong() : 0;
}

bool ItemTree::IsItemNode(const QTreeWidgetItem* node) { return ItemIdOf(node) != 0; }

void ItemTree::SetGroupIdOf(QTreeWidgetItem* node, std::int64_t group_id) {
    node->setData(0, kGroupIdRole, QVariant::fromValue<qint64>(group_id));
}

QTreeWidgetItem* ItemTree::FindNodeByItemId(std::int64_t item_id) const {
    // Walks every node depth-first, groups included; since a group carries item id 0, asking for
    // id 0 returns the first group node.
    for (QTreeWidgetItemIterator it(const_cast<ItemTree*>(this)); *it; ++it)
        if (ItemIdOf(*it) == item_id) return *it;
    return nullptr;
}

QTreeWidgetItem* ItemTree::SelectedNode() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void ItemTree::SelectNode(QTreeWidgetItem* node) {
    if (!node) {
        clearSelection();
        return;
    }
    setCurrentItem(node);
    node->setSelected(true);
    scrollToItem(node);
}

void ItemTree::BeginRename(QTreeWidgetItem* node) {
    if (!node) return;
    renaming_ = node;
    // Reset so that a commit from an earlier edit cannot emit nameEdited for this one.
    committed_ = false;
    editItem(node, 0);
}

// The typed text is kept, not stored: the editor frame checks it once the editor is gone.
void ItemTree::commitData(QWidget* editor) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        typed_ = line->text();
        committed_ = true;
    }
}

void ItemTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The base class ends the editor first. The state is copied and cleared before the signal, so
    // a slot that starts another rename sees fresh state. Escape closes without commitData, so
    // committed_ stays false and nothing is emitted.
    QTreeWidget::closeEditor(editor, hint);
    QTreeWidgetItem* node = renaming_;
    const bool committed = committed_;
    renaming_ = nullptr;
    committed_ = false;
    // Message boxes may follow; the editor has let go of the focus by now.
    if (node && committed) emit nameEdited(node, typed_);
}

bool ItemTree::IsOwnDrag(const QMimeData* mime) const {
    // A drag counts as the tree's own when its data has the tree's first mime type and the
    // selected node is an item node.
    return mime && mime->hasFormat(mimeTypes().value(0)) && IsItemNode(SelectedNode());
}

void ItemTree::dragEnterEvent(QDragEnterEvent* event) {
    if (IsOwnDrag(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void ItemTree::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidget::dragMoveEvent(event);  // scrolls near the edges
    // Accepted only over a node; empty space below the last node refuses the drop.
    if (IsOwnDrag(event->mimeData()) && itemAt(event->position().toPoint())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ItemTree::dropEvent(QDropEvent* event) {
    stopAutoScroll();
    QTreeWidgetItem* node = SelectedNode();
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // Dropping onto empty space or onto the dragged node itself does nothing.
    if (!IsOwnDrag(event->mimeData()) || !target || target == node) {
        event->ignore();
        return;
    }
    // The frame moves the node; the drag must not remove anything itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit itemDropped(node, target);
}

void ItemTree::contextMenuEvent(QContextMenuEvent* event) {
    QTreeWidgetItem* node = itemAt(event->pos());
    // On empty space node is null: the selection stays and the menu request carries null.
    if (node) SelectNode(node);
    emit menuRequested(node, event->globalPos());
}

}  // namespace gw::ui
