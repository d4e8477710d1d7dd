#pragma once
// The group tree of the editors: groups on the first level, their items on the second, both
// sorted in pinyin order; item nodes can be dragged onto any node, names are edited in place.
#include <QTreeWidget>

#include <cstdint>

namespace gw::ui {

class ItemTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ItemTree(QWidget* parent = nullptr);

    QTreeWidgetItem* AddGroupNode(std::int64_t group_id, const QString& name);
    QTreeWidgetItem* AddItemNode(QTreeWidgetItem* group, std::int64_t item_id, const QString& name);
    void SortNodes();

    // A group node carries item id 0.
    static std::int64_t GroupIdOf(const QTreeWidgetItem* node);
    static std::int64_t ItemIdOf(const QTreeWidgetItem* node);
    static bool IsItemNode(const QTreeWidgetItem* node);
    static void SetGroupIdOf(QTreeWidgetItem* node, std::int64_t group_id);
    // The first node in tree order that carries the item id.
    QTreeWidgetItem* FindNodeByItemId(std::int64_t item_id) const;
    QTreeWidgetItem* SelectedNode() const;
    void SelectNode(QTreeWidgetItem* node);

    // Opens the node's text for editing; nameEdited follows when the editing ends with a new text.
    void BeginRename(QTreeWidgetItem* node);

signals:
    void nameEdited(QTreeWidgetItem* node, const QString& typed);
    void itemDropped(QTreeWidgetItem* node, QTreeWidgetItem* target);
    void menuRequested(QTreeWidgetItem* node, const QPoint& global_position);

protected:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool IsOwnDrag(const QMimeData* mime) const;

    QTreeWidgetItem* renaming_ = nullptr;
    QString typed_;
    bool committed_ = false;
};

}  // namespace gw::ui
