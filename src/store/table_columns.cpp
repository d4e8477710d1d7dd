#include "store/table_columns.h"

#include <strings.h>

#include "store/store_tables.h"

namespace gw::store {

std::vector<TableColumn> ReadTableColumns(Connection& db, const std::string& table) {
    std::vector<TableColumn> columns;
    if (db.Kind() == DatabaseKind::sqlite) {
        auto info = db.Query("select name, type from pragma_table_info(?) order by cid", table);
        while (info.Next()) columns.push_back({info.Text(0), info.Text(1)});
        return columns;
    }
    for (const StoreTable& known : StoreTables()) {
        // Table names are matched without regard to case; an unknown table gives an empty list.
        if (strcasecmp(known.name.c_str(), table.c_str()) != 0) continue;
        for (const StoreColumn& column : known.columns) {
            const char* type = column.type == ColumnType::Integer ? "integer"
                               : column.type == ColumnType::Real  ? "real"
                                                                  : "text";
            columns.push_back({column.name, type});
        }
    }
    return columns;
}

}  // namespace gw::store
