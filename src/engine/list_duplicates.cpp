#include "engine/list_duplicates.h"

namespace gw::engine {

bool IsListedArticle(store::Connection& db, const store::PlanRecord& plan, const std::string& link,
                     const std::string& title) {
    std::string condition;
    switch (plan.chkmode) {
        case 0: condition = "link=:link"; break;
        case 1: condition = "title=:title"; break;
        case 2: condition = "link=:link and title=:title"; break;
        default: return false;
    }
    SQLite::Statement query(db.Database(), "select 1 from list where " +
                                               std::string(plan.selfchk ? "planid=:planid and " : "") + condition +
                                               " limit 1");
    if (plan.chkmode != 1) query.bind(":link", link);
    if (plan.chkmode != 0) query.bind(":title", title);
    if (plan.selfchk) query.bind(":planid", plan.id);
    return query.executeStep();
}

}  // namespace gw::engine
