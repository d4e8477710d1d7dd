// The lock password's stored form: a salted hash that opens only with its password, and the old
// Base64 form that still opens once.
#include "store/lock_password.h"

#include <gtest/gtest.h>

namespace gw::store {
namespace {

// Few iterations keep the tests quick; the count is written into the stored text, as the
// pbkdf2$1000$ prefix shows.
constexpr int kFast = 1000;

// The stored text starts with the scheme and count and never holds the password itself. The check
// tells letter case apart and refuses an empty entry.
TEST(LockPassword, HashOpensOnlyWithItsPassword) {
    const std::string stored = HashLockPassword("abc123XYZ", kFast);
    ASSERT_EQ(stored.rfind("pbkdf2$1000$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("abc123XYZ"), std::string::npos);
    EXPECT_EQ(CheckLockPassword("abc123XYZ", stored), LockCheck::match);
    EXPECT_EQ(CheckLockPassword("abc123xyz", stored), LockCheck::wrong);
    EXPECT_EQ(CheckLockPassword("", stored), LockCheck::wrong);
    // Salted: the same password never gives the same text twice.
    EXPECT_NE(HashLockPassword("abc123XYZ", kFast), stored);
}

TEST(LockPassword, EmptyPasswordStoresNothing) { EXPECT_EQ(HashLockPassword(""), ""); }

// Old Base64 values are trimmed before comparing and report match_legacy, and empty or blank
// stored values never match. A hash with a cut tail, a non-numeric count or a count past the cap
// is reported as wrong rather than raising.
TEST(LockPassword, StoredValues) {
    const std::string good = HashLockPassword("pw", kFast);
    struct Case {
        const char* what;
        std::string stored;
        const char* typed;
        LockCheck expected;
    } cases[] = {
        {"old Base64 of the password", "cGFzc3dvcmQ=", "password", LockCheck::match_legacy},
        {"old Base64 with blanks around", "  cGFzc3dvcmQ=  ", "password", LockCheck::match_legacy},
        {"old Base64, other password", "cGFzc3dvcmQ=", "passwore", LockCheck::wrong},
        {"fifteen letters give twenty characters", "YWJjZGVmZ2hpamtsbW5v", "abcdefghijklmno",
         LockCheck::match_legacy},
        {"nothing stored", "", "", LockCheck::wrong},
        {"blanks stored", "   ", "", LockCheck::wrong},
        {"hash with its password", good, "pw", LockCheck::match},
        {"hash text typed as the password", good, good.c_str(), LockCheck::wrong},
        {"hash cut short", good.substr(0, good.size() - 4), "pw", LockCheck::wrong},
        {"iterations not a number", "pbkdf2$x$c2FsdA==$" + good.substr(good.rfind('$') + 1), "pw", LockCheck::wrong},
        {"iterations beyond the cap", "pbkdf2$99999999$c2FsdA==$" + good.substr(good.rfind('$') + 1), "pw",
         LockCheck::wrong},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckLockPassword(c.typed, c.stored), c.expected) << c.what;
}

}  // namespace
}  // namespace gw::store
