/*
 * Compares dotted version texts component by component as numbers of any length, falling back to a
 * byte comparison of the whole texts when a component is not decimal.
 */
#include "store/versions.h"

#include <array>
#include <string>

namespace gw::store {
namespace {

using Components = std::array<std::string_view, 4>;

// Splits text + "." at the dots; a component that is not there is "0".
Components SplitVersion(std::string_view text, std::string& storage) {
    // The trailing dot makes every component end at a dot, and storage must outlive the returned
    // views. Example: "2.5" becomes "2.5.", giving 2, 5, 0, 0.
    storage.assign(text).push_back('.');
    std::string_view rest = storage;
    Components parts;
    for (std::string_view& part : parts) {
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) {
            part = "0";
            continue;
        }
        part = rest.substr(0, dot);
        rest.remove_prefix(dot + 1);
    }
    return parts;
}

bool IsDecimal(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Numeric order of two digit strings of any length.
int CompareDecimals(std::string_view a, std::string_view b) {
    const auto strip = [](std::string_view s) {
        // Leading zeros are dropped, so "007" equals "7" and "000" becomes empty, equal to "0";
        // then the longer text is larger ("10" above "9") and equal lengths compare digit by
        // digit.
        const std::size_t first = s.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : s.substr(first);
    };
    a = strip(a);
    b = strip(b);
    if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
    const int c = a.compare(b);
    return c == 0 ? 0 : (c > 0 ? 1 : -1);
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
    std::string a_storage, b_storage;
    const Components left = SplitVersion(a, a_storage);
    const Components right = SplitVersion(b, b_storage);
    for (std::size_t i = 0; i < left.size(); ++i) {
        // A non-decimal component decides only when all components before it are equal: "2.4.x"
        // against "2.5" is already -1 at the second component.
        if (!IsDecimal(left[i]) || !IsDecimal(right[i])) {
            const int c = a.compare(b);
            return c == 0 ? 0 : (c > 0 ? 1 : -1);
        }
        if (const int c = CompareDecimals(left[i], right[i]); c != 0) return c;
    }
    return 0;
}

}  // namespace gw::store
