#pragma once
// The editor window of each kind: plans, collection, intermediate and publish rules.
#include <filesystem>
#include <memory>

#include "store/connection.h"
#include "store/item_groups.h"

class QWidget;

namespace gw::ui {

class ItemEditorFrame;

// ini: the program's INI file, which the plan editor updates; empty for none.
std::unique_ptr<ItemEditorFrame> MakeItemEditor(QWidget* parent, store::Connection& db, store::ItemKind kind,
                                                const std::filesystem::path& ini = {});

// Runs the editor of the kind modally over the connection.
void OpenItemEditor(QWidget* parent, store::Connection& db, store::ItemKind kind,
                    const std::filesystem::path& ini = {});

}  // namespace gw::ui
