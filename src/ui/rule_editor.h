#pragma once
// The windows of the three kinds of rule on the shared frame: rule texts in and out through the
// transfer window, cleaning groups (collection rules) and parameter values (publish rules) as
// texts, and no deletion of a rule a plan still uses.
#include <cstdint>
#include <vector>

#include "store/rule_text.h"
#include "store/rule_text_parts.h"
#include "ui/item_editor_frame.h"

namespace gw::ui {

class RuleTextWindow;

class RuleEditor : public ItemEditorFrame {
    Q_OBJECT
public:
    RuleEditor(store::Connection& db, store::ItemKind kind, QWidget* parent = nullptr);

    // The menu's "导出..." and "导入...".
    void ExportRule();
    void ImportRule();
    // Collection rules: a cleaning group of the current rule out, a text in as a new group.
    void ExportCleaningGroup(const QString& group);
    void ImportCleaningGroup();
    // Publish rules: the parameter grid's rows out as a text; the rows of a text taken in
    // (empty when the transfer was cancelled).
    void ExportParameterValues(const std::vector<store::ParameterValue>& rows);
    std::vector<store::ParameterValue> ImportParameterValues();

signals:
    // Each transfer window before it runs modally; a listener that closes it ends the transfer.
    void transferWindowOpened(RuleTextWindow* window);

protected:
    bool BeforeDeleteItem(std::int64_t item_id) override;

private:
    void RunTransfer(RuleTextWindow& window);
    bool ImportRuleText(const QString& text);
    std::string CurrentText(const char* column) const;

    store::RuleKind rule_kind_;
};

}  // namespace gw::ui
