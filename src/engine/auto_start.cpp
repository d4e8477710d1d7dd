/*
 * Decides whether a start is automatic and, for an automatic one, moves the plan saved at the last
 * close into the engine state and returns the plan ids parsed from recplansel.
 */
#include "engine/auto_start.h"

#include "rules/text.h"
#include "store/ini_file.h"
#include "store/loaders.h"

namespace gw::engine {

bool IsAutomaticStart(bool isauto, const std::vector<std::string>& arguments) {
    if (isauto) return true;
    for (const std::string& argument : arguments) {
        // Only the first five characters are lowered and compared, so "/autostart" matches, and an
        // argument shorter than five characters is compared whole and cannot match.
        if (rules::AsciiLower(argument.substr(0, 5)) == "/auto") return true;
    }
    return false;
}

std::vector<std::int64_t> BeginAutomaticStart(const std::filesystem::path& ini, const store::Settings& settings,
                                              EngineState& state) {
    // The saved id is read before the key is blanked; with the two steps swapped, CurrentPlanId
    // would always be empty.
    state.CurrentPlanId = store::IniReadString(ini, "base", "curplanid", "");
    store::IniWriteString(ini, "base", "curplanid", "");
    state.AutoMode = true;
    return PlanIdsOf(settings.recplansel);
}

std::vector<std::int64_t> PlanIdsOf(std::string_view recplansel) {
    std::vector<std::int64_t> ids;
    std::vector<std::string> pieces;
    rules::SplitByText(recplansel, ",", pieces);
    for (const std::string& piece : pieces) {
        // Each piece is trimmed before parsing, so ", 3" still gives 3. A piece ParseId rejects,
        // such as an empty one, adds no id.
        if (const store::RecordId id = store::ParseId(rules::TrimBlanks(piece))) ids.push_back(*id);
    }
    return ids;
}

}  // namespace gw::engine
