/*
 * Picks the editor window for a kind of item and runs it modally. The plan kind gets the INI path,
 * and the three named rule kinds get their own editors. OpenItemEditor owns the window, calls Load
 * before exec and deletes the window when it returns.
 */
#include "ui/item_editors.h"

#include "ui/collection_rule_editor.h"
#include "ui/intermediate_rule_editor.h"
#include "ui/plan_editor.h"
#include "ui/publish_rule_editor.h"
#include "ui/rule_editor.h"

namespace gw::ui {

std::unique_ptr<ItemEditorFrame> MakeItemEditor(QWidget* parent, store::Connection& db, store::ItemKind kind,
                                                const std::filesystem::path& ini) {
    if (kind == store::ItemKind::plan) return std::make_unique<PlanEditor>(db, ini, parent);
    if (kind == store::ItemKind::cj) return std::make_unique<CollectionRuleEditor>(db, parent);
    if (kind == store::ItemKind::key) return std::make_unique<IntermediateRuleEditor>(db, parent);
    if (kind == store::ItemKind::post) return std::make_unique<PublishRuleEditor>(db, parent);
    // Any kind not matched above falls to the general RuleEditor, which takes the kind itself.
    return std::make_unique<RuleEditor>(db, kind, parent);
}

void OpenItemEditor(QWidget* parent, store::Connection& db, store::ItemKind kind, const std::filesystem::path& ini) {
    std::unique_ptr<ItemEditorFrame> editor = MakeItemEditor(parent, db, kind, ini);
    // Load has already told the user why; the window is never shown, and the unique_ptr deletes it
    // here.
    if (!editor->Load()) return;
    editor->exec();
}

}  // namespace gw::ui
