#pragma once
// What closing the main work keeps for the next start (the window placement is the window's).
#include "engine/engine_state.h"
#include "store/connection.h"
#include "store/settings.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gw::engine {

// The ticked plans as recplansel holds them: a comma before each id, ",3,12".
std::string PlanIdsText(const std::vector<std::int64_t>& ids);

// Sets StopFlag, stores the ticked plans and the editors' last ids (settings.reccj, recmg,
// recpost, recplan) in base with one statement, and CurrentPlanId as curplanid of INI section
// base. Errors are ignored, as closing always succeeds; the result says whether base was written.
bool SaveClosingState(store::Connection& db, const std::filesystem::path& ini, const store::Settings& settings,
                      const std::vector<std::int64_t>& ticked_plans, EngineState& state);

}  // namespace gw::engine
