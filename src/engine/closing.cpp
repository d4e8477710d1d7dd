/*
 * Saves what the next start resumes: the ticked plans and the editors' last ids in table base, and
 * the running plan in the INI file.
 */
#include "engine/closing.h"

#include "store/ini_file.h"

#include <exception>

namespace gw::engine {

std::string PlanIdsText(const std::vector<std::int64_t>& ids) {
    std::string text;
    // Every id gets a comma in front of it, so {3, 12} gives ",3,12" and an empty list gives an
    // empty text.
    for (const std::int64_t id : ids) text += ',' + std::to_string(id);
    return text;
}

bool SaveClosingState(store::Connection& db, const std::filesystem::path& ini, const store::Settings& settings,
                      const std::vector<std::int64_t>& ticked_plans, EngineState& state) {
    // The flag is set first, whether or not the saves that follow succeed.
    state.StopFlag = true;
    bool saved = true;
    try {
        db.Execute("update base set reccj=:reccj,recmg=:recmg,recpost=:recpost,recplan=:recplan,recplansel=:recplansel",
                   settings.reccj, settings.recmg, settings.recpost, settings.recplan, PlanIdsText(ticked_plans));
    } catch (const std::exception&) {
        saved = false;
    }
    // Written outside the try, so curplanid is saved even when the database update failed.
    store::IniWriteString(ini, "base", "curplanid", state.CurrentPlanId);
    return saved;
}

}  // namespace gw::engine
