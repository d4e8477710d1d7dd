/*
 * Loads the plan and then its collection, key and publish rules, stopping at the first record that
 * fails validation. That reason, or the text of any exception raised while loading, goes either to
 * the work log or to a message box.
 */
#include "engine/check_plan.h"

#include <exception>
#include <string>

#include "store/validate.h"

namespace gw::engine {

namespace {

// The first reason the plan cannot run, or empty.
std::string FirstProblem(store::Connection& db, const store::Settings& settings, store::RecordId plan_id) {
    store::PlanRecord plan = store::LoadPlan(db, plan_id);
    // Each validator returns non-zero on failure and leaves the reason in the record's message.
    // The plan comes first because the three rule loads use its rulecj, rulemg and rulepost ids.
    if (store::ValidatePlan(plan) != 0) return plan.message;
    store::CollectionRule cj = store::LoadCollectRule(db, plan.rulecj, settings);
    if (store::ValidateCollectRule(cj, plan.name) != 0) return cj.message;
    store::IntermediateRule key = store::LoadKeyRule(db, plan.rulemg);
    if (store::ValidateKeyRule(key, plan.name) != 0) return key.message;
    store::PublishRule post = store::LoadPostRule(db, plan.rulepost);
    if (store::ValidatePostRule(post, plan.name) != 0) return post.message;
    return {};
}

}  // namespace

bool CheckPlanRules(EngineHost& host, store::Connection& db, const store::Settings& settings,
                    store::RecordId plan_id, bool in_log) {
    std::string problem;
    try {
        problem = FirstProblem(db, settings, plan_id);
    } catch (const std::exception& e) {
        // A load error becomes the reported reason, so a missing or unreadable record is shown the
        // same way as a validation failure.
        problem = e.what();
    }
    if (problem.empty()) return true;
    // The leading line break puts the warning on a fresh line of the Info pane.
    if (in_log) host.WriteLog(Pane::Info, "\r\n警告：" + problem, Colour::red);
    else host.ShowMessage(problem);
    return false;
}

}  // namespace gw::engine
