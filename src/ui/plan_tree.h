#pragma once
// The plan tree of the main window (CT_work) as a view of the engine's PlanTree: groups on the
// first level, plans on the second, each node holding its record's id as text.
#include <cstdint>

#include "engine/engine_models.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace gw::ui {

// Rebuilds the nodes from the model.
void LoadCheckTree(QTreeWidget* tree, const engine::PlanTree& model);
// Brings ticks and the red current plan in line with the model, without rebuilding.
void PaintCheckTree(QTreeWidget* tree, const engine::PlanTree& model);

// The record id a node carries; 0 for none.
std::int64_t NodeId(const QTreeWidgetItem* node);
bool IsPlanNode(const QTreeWidgetItem* node);
bool IsTicked(const QTreeWidgetItem* node);

}  // namespace gw::ui
