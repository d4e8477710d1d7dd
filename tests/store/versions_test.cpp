#include "store/versions.h"

#include <gtest/gtest.h>

namespace gw::store {
namespace {

TEST(CompareVersions, Table) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"2.6", "2.6", 0},
        {"2.5", "2.5.0.0", 0},
        {"2.5.0.0.9", "2.5", 0},  // text after the fourth dot is ignored
        {"2.4.12", "2.4.5", 1},
        {"2.4.5", "2.4.12", -1},
        {"2.10", "2.9", 1},
        {"02.6", "2.6", 0},
        {"99999999999999999999.1", "99999999999999999998.9", 1},
        {"2.7", "2.6", 1},
        {"3", "2.99.99.99", 1},
        {"", "2.6", -1},
        {"", "", 0},
        {"2.6", "", 1},
        {"abc", "2.6", 1},  // letters compare as text: "a" sorts after "2"
        {"2.6", "abc", -1},
        {"2.x", "2.6", 1},
        {"2.-1", "2.0", -1},  // "-1" is no decimal number: text, "-" sorts before "0"
        {"2..6", "2.0.6", -1},
        {"1.x", "2.6", -1},
        // The first differing number decides before a later component that is no number.
        {"10.x", "9.0", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

}  // namespace
}  // namespace gw::store
