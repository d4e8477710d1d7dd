#include "plan_status.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/auto_start.h"
#include "store/ini_file.h"

namespace gleanwrightd {
namespace {

struct PlanStatus {
    std::int64_t id = 0;
    std::string name;
    long long queue = 0;
    long long published_today = 0;
    std::string last_run;
    std::string last_error;
};

long long Count(SQLite::Database& db, const char* sql, std::int64_t plan_id) {
    SQLite::Statement query(db, sql);
    query.bind(1, plan_id);
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

// The later of the last failed list step (from the INI) and the last failed article (from its
// row), as "time text".
std::string LastError(SQLite::Database& db, const std::filesystem::path& ini, std::int64_t plan_id) {
    std::string list_error = gw::store::IniReadString(ini, kPlanStatusSection, LastErrorKey(plan_id), "");
    SQLite::Statement query(db,
                            "select posttime, errflag, title from list where planid=? and errflag not in (0, 1) "
                            "and (actionflag<>0 or tries>0) order by posttime desc, id desc limit 1");
    query.bind(1, plan_id);
    if (!query.executeStep()) return list_error;
    const std::string article_error = query.getColumn(0).getString() + " article \"" +
                                      query.getColumn(2).getString() + "\" failed with errflag " +
                                      std::to_string(query.getColumn(1).getInt());
    // Both start with "yyyy-mm-dd hh:nn:ss", so the text order is the time order.
    return list_error.substr(0, 19) > article_error.substr(0, 19) ? list_error : article_error;
}

}  // namespace

std::string LastRunKey(std::int64_t plan_id) { return "lastrun" + std::to_string(plan_id); }
std::string LastErrorKey(std::int64_t plan_id) { return "lasterror" + std::to_string(plan_id); }

bool PrintPlanStatus(const std::filesystem::path& folder, const std::optional<std::vector<std::int64_t>>& plans,
                     bool json, std::ostream& out) {
    const auto ini = gw::store::IniPath(folder);
    std::vector<PlanStatus> rows;
    try {
        SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READONLY);
        db.setBusyTimeout(5000);
        std::vector<std::int64_t> ids;
        if (plans) {
            ids = *plans;
        } else {
            SQLite::Statement ticked(db, "select recplansel from base");
            if (ticked.executeStep()) ids = gw::engine::PlanIdsOf(ticked.getColumn(0).getString());
        }
        for (const std::int64_t id : ids) {
            PlanStatus row;
            row.id = id;
            SQLite::Statement name(db, "select name from plan where id=?");
            name.bind(1, id);
            row.name = name.executeStep() ? name.getColumn(0).getString() : std::string("(no such plan)");
            row.queue = Count(db, "select count(*) from list where planid=? and actionflag=0", id);
            row.published_today = Count(db,
                                        "select count(*) from list where planid=? and actionflag<>0 and errflag=0 "
                                        "and substr(posttime, 1, 10)=date('now', 'localtime')",
                                        id);
            row.last_run = gw::store::IniReadString(ini, kPlanStatusSection, LastRunKey(id), "");
            row.last_error = LastError(db, ini, id);
            rows.push_back(std::move(row));
        }
    } catch (const std::exception& error) {
        std::cerr << "gleanwrightd: cannot read " << (folder / "gw.db").string() << ": " << error.what() << '\n';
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
    if (rows.empty()) out << "no ticked plans\n";
    for (const PlanStatus& row : rows) {
        out << "plan " << row.id << " " << row.name << ": queue " << row.queue << ", published today "
            << row.published_today << ", last run " << (row.last_run.empty() ? "never" : row.last_run)
            << ", last error " << (row.last_error.empty() ? "none" : row.last_error) << '\n';
    }
    return true;
}

}  // namespace gleanwrightd
