/*
 * Builds the duplicate query for one list entry from the plan's selfchk and chkmode, and asks
 * table list for a single matching row.
 */
#include "engine/list_duplicates.h"

#include <array>
#include <span>
#include <string_view>

namespace gw::engine {

bool IsListedArticle(store::Connection& db, const store::PlanRecord& plan, const std::string& link,
                     const std::string& title) {
    // The values in the order of their marks: the plan, the link, the title.
    std::array<store::SqlValue, 3> values{};
    // count is both the number of bound values and the number of "?" marks; the two grow together.
    // Example: selfchk with chkmode 2 gives "planid=? and link=? and title=?" and count 3.
    std::size_t count = 0;
    std::string sql = "select 1 from list where ";
    if (plan.selfchk) {
        sql += "planid=? and ";
        values[count++] = std::int64_t{plan.id};
    }
    switch (plan.chkmode) {
        case 0: sql += "link=?"; break;
        case 1: sql += "title=?"; break;
        case 2: sql += "link=? and title=?"; break;
        // Any other chkmode returns false without running a query.
        default: return false;
    }
    if (plan.chkmode != 1) values[count++] = std::string_view(link);
    if (plan.chkmode != 0) values[count++] = std::string_view(title);
    return db.QueryValues(sql + " limit 1", std::span<const store::SqlValue>(values.data(), count)).Next();
}

}  // namespace gw::engine
