#pragma once
// The lock password of the configuration windows as base.lockpwd keeps it: a salted
// PBKDF2-HMAC-SHA256 hash, "pbkdf2$iterations$salt$hash" with salt and hash in Base64. Older
// databases hold the Base64 text of the password itself; such a value still unlocks, and the
// caller then stores the hash in its place.
#include <string>
#include <string_view>

namespace gw::store {

inline constexpr int kLockPasswordIterations = 100000;

// The stored form of a password; an empty password stays empty (no lock).
std::string HashLockPassword(std::string_view password, int iterations = kLockPasswordIterations);

enum class LockCheck {
    wrong,
    match,
    // Matched an old Base64 value: store HashLockPassword(typed) instead.
    match_legacy,
};

// Whether the typed password opens the stored value (compared in constant time).
LockCheck CheckLockPassword(std::string_view typed, std::string_view stored);

}  // namespace gw::store
