/*
 * Mirrors an engine::PlanTree in a two-level QTreeWidget: groups at the top with their plans as
 * children, each item checkable and carrying its id as text in Qt::UserRole. LoadCheckTree
 * rebuilds the items, and PaintCheckTree later refreshes only the ticks and the red mark of the
 * current plan, matching items to the model by position. Both block the tree's signals, so their
 * changes reach no handlers.
 */
#include "ui/plan_tree.h"

#include <QBrush>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace gw::ui {
namespace {

Qt::CheckState CheckOf(bool ticked) { return ticked ? Qt::Checked : Qt::Unchecked; }

QTreeWidgetItem* NewNode(std::int64_t id, const std::string& name, bool ticked) {
    auto* node = new QTreeWidgetItem(QStringList{QString::fromStdString(name)});
    // The id is stored as a string, so NodeId parses it back and PaintCheckTree compares it with
    // the model's current text.
    node->setData(0, Qt::UserRole, QString::number(id));
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    node->setCheckState(0, CheckOf(ticked));
    return node;
}

}  // namespace

void LoadCheckTree(QTreeWidget* tree, const engine::PlanTree& model) {
    const QSignalBlocker quiet(tree);
    tree->clear();
    for (const engine::PlanGroup& group : model.groups) {
        QTreeWidgetItem* group_node = NewNode(group.id, group.name, group.ticked);
        for (const engine::PlanNode& plan : group.plans) group_node->addChild(NewNode(plan.id, plan.name, plan.ticked));
        tree->addTopLevelItem(group_node);
    }
    PaintCheckTree(tree, model);
}

void PaintCheckTree(QTreeWidget* tree, const engine::PlanTree& model) {
    const QSignalBlocker quiet(tree);
    const QString current = QString::fromStdString(model.current).trimmed();
    // Items and model are matched by index, and each loop stops at the shorter of the two, so only
    // their common part is painted.
    for (int g = 0; g < tree->topLevelItemCount() && g < static_cast<int>(model.groups.size()); ++g) {
        QTreeWidgetItem* group_node = tree->topLevelItem(g);
        const engine::PlanGroup& group = model.groups[static_cast<std::size_t>(g)];
        group_node->setCheckState(0, CheckOf(group.ticked));
        for (int p = 0; p < group_node->childCount() && p < static_cast<int>(group.plans.size()); ++p) {
            QTreeWidgetItem* node = group_node->child(p);
            const engine::PlanNode& plan = group.plans[static_cast<std::size_t>(p)];
            node->setCheckState(0, CheckOf(plan.ticked));
            // An empty current marks no plan. Example: current " 12 " is trimmed to "12" and turns
            // the plan with id 12 red; groups are never marked.
            const bool is_current = !current.isEmpty() && node->data(0, Qt::UserRole).toString() == current;
            node->setForeground(0, is_current ? QBrush(QColor(255, 0, 0)) : QBrush());
        }
    }
}

std::int64_t NodeId(const QTreeWidgetItem* node) {
    // No node, or data that is not a number, gives 0.
    return node ? node->data(0, Qt::UserRole).toString().toLongLong() : 0;
}

// Top-level items are groups, so any node with a parent is a plan.
bool IsPlanNode(const QTreeWidgetItem* node) { return node && node->parent(); }

bool IsTicked(const QTreeWidgetItem* node) { return node && node->checkState(0) == Qt::Checked; }

}  // namespace gw::ui
