/*
 * Wraps the name in double quotes and doubles each quote inside: a"b gives "a""b".
 */
#include "store/sql_identifier.h"

namespace gw::store {

std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + '"';
}

}  // namespace gw::store
