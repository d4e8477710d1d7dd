#pragma once
// The first value a query gives, for the checks of the tests.
#include <cstdint>
#include <string>

#include "store/connection.h"

namespace gwtest {

// As text; "(no row)" when the query gives none, NULL as empty text.
inline std::string FirstText(gw::store::Connection& db, const std::string& sql) {
    auto rows = db.Query(sql);
    return rows.Next() ? rows.Text(0) : std::string("(no row)");
}

// As a number; -1 when the query gives no row.
inline std::int64_t FirstInt(gw::store::Connection& db, const std::string& sql) {
    auto rows = db.Query(sql);
    return rows.Next() ? rows.Int64(0) : -1;
}

}  // namespace gwtest
