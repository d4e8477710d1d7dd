/*
 * Answers --status by opening the store, taking the plan ids from the given list or else from
 * base.recplansel, and building one PlanStatus row per id from store queries plus the [planstatus]
 * keys of Gleanwright.ini. Every row is gathered before anything is written, so a read failure
 * partway through writes nothing to out and returns false. The rows are then printed either as one
 * JSON object holding a "plans" array or as one text line per plan.
 */
#include "plan_status.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/auto_start.h"
#include "store/connection.h"
#include "store/ini_file.h"
#include "store/store_open.h"

namespace gleanwrightd {
namespace {

// One plan's report; an empty last_run prints as "never" and an empty last_error as "none" in the
// text form, while JSON keeps them as empty strings.
struct PlanStatus {
    std::int64_t id = 0;
    std::string name;
    long long queue = 0;
    long long published_today = 0;
    std::string last_run;
    std::string last_error;
};

// Reads the first column of the first row of a query that takes the plan id as its only parameter;
// no row at all counts as 0.
long long Count(gw::store::Connection& db, const char* sql, std::int64_t plan_id) {
    auto query = db.Query(sql, plan_id);
    return query.Next() ? query.Int64(0) : 0;
}

// The later of the last failed list step (from the INI) and the last failed article (from its
// row), as "time text".
std::string LastError(gw::store::Connection& db, const std::filesystem::path& ini, std::int64_t plan_id) {
    // The failed list step's text from the INI, or empty when the key is absent.
    std::string list_error = gw::store::IniReadString(ini, kPlanStatusSection, LastErrorKey(plan_id), "");
    // Errflag 0 and 1 are not failures here, and only articles already acted on or tried at least
    // once count; the newest posttime comes first, with the higher id breaking ties.
    auto query = db.Query(
        "select posttime, errflag, title from list where planid=? and errflag not in (0, 1) "
        "and (actionflag<>0 or tries>0) order by posttime desc, id desc limit 1",
        plan_id);
    // Without a failed article the INI text stands as it is, even when empty.
    if (!query.Next()) return list_error;
    const std::string article_error = query.Text(0) + " article \"" +
                                      query.Text(2) + "\" failed with errflag " +
                                      std::to_string(query.Int(1));
    // Both start with "yyyy-mm-dd hh:nn:ss", so the text order is the time order.
    return list_error.substr(0, 19) > article_error.substr(0, 19) ? list_error : article_error;
}

}  // namespace

// For plan 12 these give the keys "lastrun12" and "lasterror12".
std::string LastRunKey(std::int64_t plan_id) { return "lastrun" + std::to_string(plan_id); }
std::string LastErrorKey(std::int64_t plan_id) { return "lasterror" + std::to_string(plan_id); }

bool PrintPlanStatus(const std::filesystem::path& folder, const std::string& store_url,
                     const std::optional<std::vector<std::int64_t>>& plans, bool json, std::ostream& out) {
    const auto ini = gw::store::IniPath(folder);
    std::vector<PlanStatus> rows;
    std::string open_error;
    auto store = gw::store::OpenStore(folder, store_url, open_error);
    if (!store) {
        std::cerr << "gleanwrightd: cannot read the store: " << open_error << '\n';
        return false;
    }
    try {
        gw::store::Connection& db = *store;
        std::vector<std::int64_t> ids;
        if (plans) {
            ids = *plans;
        } else {
            // With no base row, ids stays empty, which prints "no ticked plans" or an empty JSON
            // array.
            auto ticked = db.Query("select recplansel from base");
            if (ticked.Next()) ids = gw::engine::PlanIdsOf(ticked.Text(0));
        }
        for (const std::int64_t id : ids) {
            PlanStatus row;
            row.id = id;
            auto name = db.Query("select name from plan where id=?", id);
            // An id without a plan row still gets a row, and its counts are still queried by that
            // id.
            row.name = name.Next() ? name.Text(0) : std::string("(no such plan)");
            row.queue = Count(db, "select count(*) from list where planid=? and actionflag=0", id);
            // Today means the first ten characters of posttime equal those of the store's now().
            row.published_today = Count(db,
                                        "select count(*) from list where planid=? and actionflag<>0 and errflag=0 "
                                        "and substr(posttime, 1, 10)=substr(now(), 1, 10)",
                                        id);
            row.last_run = gw::store::IniReadString(ini, kPlanStatusSection, LastRunKey(id), "");
            row.last_error = LastError(db, ini, id);
            rows.push_back(std::move(row));
        }
    } catch (const std::exception& error) {
        std::cerr << "gleanwrightd: cannot read the store: " << error.what() << '\n';
        return false;
    }
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const PlanStatus& row : rows) {
            list.push_back({{"id", row.id},
                            {"name", row.name},
                            {"queue", row.queue},
                            {"published_today", row.published_today},
                            {"last_run", row.last_run},
                            {"last_error", row.last_error}});
        }
        // A name or title that is not valid UTF-8 must not end the answer.
        out << nlohmann::json{{"plans", list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
        return true;
    }
    // Only the text form reports an empty list this way.
    if (rows.empty()) out << "no ticked plans\n";
    for (const PlanStatus& row : rows) {
        out << "plan " << row.id << " " << row.name << ": queue " << row.queue << ", published today "
            << row.published_today << ", last run " << (row.last_run.empty() ? "never" : row.last_run)
            << ", last error " << (row.last_error.empty() ? "none" : row.last_error) << '\n';
    }
    return true;
}

}  // namespace gleanwrightd
