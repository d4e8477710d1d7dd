#pragma once
// Whether a plan can run: the plan and its three rules load and validate.
#include "engine/engine_host.h"
#include "store/connection.h"
#include "store/loaders.h"
#include "store/settings.h"

namespace gw::engine {

// On the first failure the reason goes to the work log as a red warning (in_log) or into a
// message box, and the result is false. A database error is reported the same way.
bool CheckPlanRules(EngineHost& host, store::Connection& db, const store::Settings& settings,
                    store::RecordId plan_id, bool in_log);

}  // namespace gw::engine
