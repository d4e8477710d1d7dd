/*
 * Builds the plan window from the item frame, a field binder and three tabs, and keeps the plan's
 * rule columns, daily limit and schedule in step with the current row. A rule comes from a picker
 * on the general tab, chosen directly or through the rule window its button opens; it is checked,
 * any problem is only shown, and it is written with SetField. Each plan's first collection-rule
 * change is recorded in collection_rule_before_. OK then deletes the unpublished list rows of
 * plans whose saved rule still differs. Deleting a plan clears its rows and its record, and
 * editing dayaction resets the plan's daily counter in the INI file.
 */
#include "ui/plan_editor.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <variant>

#include "store/ini_file.h"
#include "store/loaders.h"
#include "store/settings.h"
#include "store/validate.h"
#include "ui/field_binder.h"
#include "ui/item_editors.h"
#include "ui/message_service.h"
#include "ui/plan_files_tab.h"
#include "ui/plan_general_tab.h"
#include "ui/plan_schedule_tab.h"
#include "ui/rule_picker.h"

namespace gw::ui {
namespace {

// Rule and plan ids may be stored as integers or as text. Text that is not a number gives 0, as
// does any other alternative, and 0 is treated below as no plan or no rule.
std::int64_t AsId(const store::FieldValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    if (const auto* text = std::get_if<std::string>(&value)) return QString::fromStdString(*text).toLongLong();
    return 0;
}

// Maps a rule kind to the plan column that holds its id; any kind other than cj and key falls to
// rulepost.
const char* RuleColumn(store::ItemKind kind) {
    switch (kind) {
        case store::ItemKind::cj: return "rulecj";
        case store::ItemKind::key: return "rulemg";
        default: return "rulepost";
    }
}

const char* UseNewRuleQuestion(store::ItemKind kind) {
    switch (kind) {
        case store::ItemKind::cj: return "使用新选择的采集规则";
        case store::ItemKind::key: return "使用新选择的中间规则";
        default: return "使用新选择的发布规则";
    }
}

}  // namespace

PlanEditor::PlanEditor(store::Connection& db, std::filesystem::path ini, QWidget* parent)
    : ItemEditorFrame(db, store::ItemKind::plan, parent), ini_(std::move(ini)) {
    // The binder shows the row before the tabs add their own showing.
    binder_ = new FieldBinder(*this);
    general_ = new PlanGeneralTab(*binder_, db, this);
    files_ = new PlanFilesTab(*binder_, this);
    schedule_ = new PlanScheduleTab(*binder_, *this, this);
    AddTab(general_, "一般");
    AddTab(files_, "文件");
    AddTab(schedule_, "定时");

    // The pickers are filled once here; OnOpenRuleWindow refills one after its rule window closes,
    // so rules added there can be shown.
    for (RulePicker* picker : {general_->CollectionPicker(), general_->IntermediatePicker(), general_->PublishPicker()})
        picker->Refill();
    connect(this, &ItemEditorFrame::currentItemChanged, this, &PlanEditor::ShowRules);
    const struct {
        RulePicker* picker;
        QPushButton* button;
        store::ItemKind kind;
    } rules[] = {{general_->CollectionPicker(), general_->CollectionButton(), store::ItemKind::cj},
                 {general_->IntermediatePicker(), general_->IntermediateButton(), store::ItemKind::key},
                 {general_->PublishPicker(), general_->PublishButton(), store::ItemKind::post}};
    // kind is copied into each lambda by value, because rules is a local array that is gone once
    // the constructor returns.
    for (const auto& rule : rules) {
        const store::ItemKind kind = rule.kind;
        connect(rule.picker, &RulePicker::ruleChosen, this, [this, kind](qint64 id) { OnRuleChosen(kind, id); });
        connect(rule.button, &QPushButton::clicked, this, [this, kind] { OnOpenRuleWindow(kind); });
    }
    // A postnum edit also calls OnDailyLimitEdited, but that method only compares dayaction with
    // the INI count, so it writes nothing unless those two already differ.
    connect(binder_, &FieldBinder::fieldEdited, this, [this](const QString& column) {
        if (column == "dayaction" || column == "postnum") OnDailyLimitEdited();
    });
}

void PlanEditor::ShowRules() {
    // The pickers are disabled when no plan is current, so no choice can reach SetField without a
    // row.
    const bool current = CurrentItemId() != 0;
    general_->CollectionPicker()->ShowRule(AsId(Field("rulecj")));
    general_->IntermediatePicker()->ShowRule(AsId(Field("rulemg")));
    general_->PublishPicker()->ShowRule(AsId(Field("rulepost")));
    for (RulePicker* picker : {general_->CollectionPicker(), general_->IntermediatePicker(), general_->PublishPicker()})
        picker->setEnabled(current);
}

void PlanEditor::NoteCollectionRuleChange(std::int64_t new_rule) {
    const std::int64_t plan = CurrentItemId();
    // Only a plan's first change is noted, so the map keeps the value the field had before this
    // window changed it. Example: the field holds 5 and the user picks 7, so 5 is noted; a later
    // pick of 9 leaves 5. If 5 itself is picked first, nothing is noted.
    if (plan == 0 || collection_rule_before_.contains(plan)) return;
    const std::int64_t stored = AsId(Field("rulecj"));
    if (stored != new_rule) collection_rule_before_[plan] = stored;
}

void PlanEditor::OnRuleChosen(store::ItemKind kind, std::int64_t rule_id) {
    if (CurrentItemId() == 0) return;
    // A missing or non-text name becomes an empty string for the validators.
    const std::string plan_name = [this] {
        const store::FieldValue name = Field("name");
        const auto* text = std::get_if<std::string>(&name);
        return text ? *text : std::string();
    }();
    std::string problem;
    try {
        if (kind == store::ItemKind::cj) {
            store::Settings settings;
            std::string error;
            store::LoadSettings(Database(), settings, error);
            store::CollectionRule rule = store::LoadCollectRule(Database(), rule_id, settings);
            // A nonzero validator result means a problem, with its text left in rule.message.
            if (store::ValidateCollectRule(rule, plan_name) != 0) problem = rule.message;
        } else if (kind == store::ItemKind::post) {
            store::PublishRule rule = store::LoadPostRule(Database(), rule_id);
            if (store::ValidatePostRule(rule, plan_name) != 0) problem = rule.message;
        }
    } catch (const store::StoreError& failure) {
        problem = failure.what();
    }
    // A rule that fails its check is still taken; the user only learns why it may not work.
    if (!problem.empty()) ShowInformation(this, QString::fromStdString(problem));
    // The change is noted before SetField because NoteCollectionRuleChange compares against the
    // field's current value.
    if (kind == store::ItemKind::cj) NoteCollectionRuleChange(rule_id);
    SetField(RuleColumn(kind), rule_id);
}

void PlanEditor::OnOpenRuleWindow(store::ItemKind kind) {
    RulePicker* picker = kind == store::ItemKind::cj    ? general_->CollectionPicker()
                         : kind == store::ItemKind::key ? general_->IntermediatePicker()
                                                        : general_->PublishPicker();
    // stored is the rule the plan holds now, or 0 when no plan is current.
    const std::int64_t stored = CurrentItemId() != 0 ? AsId(Field(RuleColumn(kind))) : 0;
    // RememberItem gets the plan's rule only when the picker currently shows a rule, and 0
    // otherwise.
    store::RememberItem(Database(), kind, picker->RuleId() != 0 ? stored : 0);
    OpenItemEditor(this, Database(), kind);
    picker->Refill();
    // After the rule window, the picker shows whichever rule is now remembered for this kind; a
    // failed read leaves 0.
    std::int64_t chosen = 0;
    try {
        chosen = store::RememberedItem(Database(), kind);
    } catch (const store::StoreError& failure) {
        std::fprintf(stderr, "remembered rule not read: %s\n", failure.what());
    }
    picker->ShowRule(chosen);
    // The plan switches only when all of these hold: a plan is current, the picker shows the
    // remembered rule, that rule differs from the stored one, and the user says yes.
    if (CurrentItemId() != 0 && picker->RuleId() != 0 && chosen != stored &&
        AskYesNo(this, "询问", UseNewRuleQuestion(kind))) {
        if (kind == store::ItemKind::cj) NoteCollectionRuleChange(chosen);
        SetField(RuleColumn(kind), chosen);
    }
    // Whatever the answer, the picker ends up showing the plan's field again, so a declined switch
    // does not leave the new rule on display.
    picker->ShowRule(CurrentItemId() != 0 ? AsId(Field(RuleColumn(kind))) : 0);
}

void PlanEditor::OnDailyLimitEdited() {
    const std::int64_t plan = CurrentItemId();
    // Without a plan or an INI file there is no counter to reset.
    if (plan == 0 || ini_.empty()) return;
    const int shown = static_cast<int>(AsId(Field("dayaction")));
    // A missing key reads as -1, so it always counts as different. Example: a limit of 3 against a
    // stored 5 writes 3 together with the current time under the plan's keys.
    if (store::IniReadInteger(ini_, "planday", store::PlanDayKey(plan), -1) == shown) return;
    // The runs left today start again from the new limit.
    store::IniWriteInteger(ini_, "planday", store::PlanDayKey(plan), shown);
    store::IniWriteDateTime(ini_, "planday", store::PlanTimeKey(plan),
                            QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString());
}

bool PlanEditor::ApplyChecks() {
    // Apply only saves the schedule into autotime; posting the row and dropping queues are left to
    // OK.
    schedule_->SaveSchedule();
    return true;
}

bool PlanEditor::OkChecks() {
    schedule_->SaveSchedule();
    // When posting fails, the noted rule changes stay in the map for a later OK.
    if (!PostRow()) return false;
    DropQueuesOfChangedPlans();
    return true;
}

void PlanEditor::DropQueuesOfChangedPlans() {
    // Each plan's rulecj is read back from the database after PostRow, so only the saved value is
    // compared with the noted one.
    for (const auto& [plan, before] : collection_rule_before_) {
        try {
            auto query = Database().Query("select rulecj from plan where id=?", plan);
            // A plan deleted meanwhile took its articles with it; one changed back keeps them.
            if (!query.Next() || query.Int64(0) == before) continue;
            // Only this plan's unpublished rows (postflag=0) are removed; published ones stay.
            Database().Execute("delete from list where postflag=0 and planid=?", plan);
        } catch (const store::StoreError& failure) {
            std::fprintf(stderr, "unpublished articles of plan %lld not deleted: %s\n", static_cast<long long>(plan),
                         failure.what());
        }
    }
    // The map is cleared even when a delete failed; such failures only go to stderr.
    collection_rule_before_.clear();
}

bool PlanEditor::BeforeDeleteItem(std::int64_t item_id) {
    try {
        // All of the plan's articles are removed whatever their postflag. A failure is only
        // logged, and the deletion still proceeds because true is returned.
        Database().Execute("delete from list where planid=?", item_id);
    } catch (const store::StoreError& failure) {
        std::fprintf(stderr, "articles of plan %lld not deleted: %s\n", static_cast<long long>(item_id),
                     failure.what());
    }
    // Removing the entry keeps DropQueuesOfChangedPlans from visiting a deleted plan.
    collection_rule_before_.erase(item_id);
    return true;
}

}  // namespace gw::ui
