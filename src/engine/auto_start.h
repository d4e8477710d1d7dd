#pragma once
// Whether a start switches the automation loop on by itself, and what it resumes.
#include "engine/engine_state.h"
#include "store/settings.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gw::engine {

// Automatic when the setting isauto is on, or when an argument's first five characters are
// "/auto" in any case ("/AUTO", "/autostart").
bool IsAutomaticStart(bool isauto, const std::vector<std::string>& arguments);

// An automatic start: takes the plan saved at the last close (curplanid of INI section base)
// into CurrentPlanId and clears it in the INI, so it is resumed only once, and switches
// AutoMode on. Returns the ids of the plans to tick: those of the setting recplansel.
std::vector<std::int64_t> BeginAutomaticStart(const std::filesystem::path& ini, const store::Settings& settings,
                                              EngineState& state);

// The plan ids of a recplansel text such as ",3,12"; pieces that are no id are skipped.
std::vector<std::int64_t> PlanIdsOf(std::string_view recplansel);

}  // namespace gw::engine
