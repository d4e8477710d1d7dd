#pragma once
// The plan window: the frame with the plan groups and the tabs "一般", "文件" and "定时".
//
// A plan whose collection rule is changed loses its unpublished articles when the window is
// closed with OK, since they were found by the old rule; other plans keep theirs.
#include <cstdint>
#include <filesystem>
#include <map>

#include "ui/item_editor_frame.h"

namespace gw::ui {

class FieldBinder;
class PlanFilesTab;
class PlanGeneralTab;
class PlanScheduleTab;

class PlanEditor : public ItemEditorFrame {
    Q_OBJECT
public:
    // ini: the program's INI file, which counts the daily runs of each plan; empty for none.
    PlanEditor(store::Connection& db, std::filesystem::path ini, QWidget* parent = nullptr);

    PlanFilesTab* FilesTab() const { return files_; }
    // Set when plans were added, copied, moved, renamed or deleted.
    bool PlansChanged() const { return plans_changed_; }

protected:
    bool ApplyChecks() override;
    bool OkChecks() override;
    bool BeforeDeleteItem(std::int64_t item_id) override;
    void TreeChanged() override { plans_changed_ = true; }

private:
    void ShowRules();
    void OnRuleChosen(store::ItemKind kind, std::int64_t rule_id);
    void OnOpenRuleWindow(store::ItemKind kind);
    void OnDailyLimitEdited();
    // Remembers the collection rule the plan had in the database before its first change.
    void NoteCollectionRuleChange(std::int64_t new_rule);
    void DropQueuesOfChangedPlans();

    std::filesystem::path ini_;
    FieldBinder* binder_ = nullptr;
    PlanGeneralTab* general_ = nullptr;
    PlanFilesTab* files_ = nullptr;
    PlanScheduleTab* schedule_ = nullptr;
    bool plans_changed_ = false;
    // Plan id to the collection rule it had when it was first changed in this window.
    std::map<std::int64_t, std::int64_t> collection_rule_before_;
};

}  // namespace gw::ui
