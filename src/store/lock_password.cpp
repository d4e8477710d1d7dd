/*
 * Derives and checks the stored lock password with OpenSSL's PBKDF2-HMAC-SHA256. HashLockPassword
 * draws a random 16-byte salt, derives a 32-byte hash with Derive, and writes the four $-separated
 * fields. CheckLockPassword parses such a value with ParseHash, derives again with the stored salt
 * and count, and compares the results with SameBytes. A stored value that does not parse and lacks
 * the scheme prefix is compared against the Base64 text of the typed password instead.
 */
#include "store/lock_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <optional>
#include <vector>

#include "rules/base64.h"
#include "rules/text.h"

namespace gw::store {
namespace {

constexpr std::string_view kScheme = "pbkdf2";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// Far above what a user picks, far below what would let a crafted value stall the check.
constexpr int kMaxIterations = 10'000'000;

// Returns nothing unless PKCS5_PBKDF2_HMAC reports 1; all lengths are passed as int.
std::optional<std::string> Derive(std::string_view password, std::string_view salt, int iterations) {
    std::string out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return std::nullopt;
    return out;
}

// Unequal lengths return false at once; equal lengths are compared with CRYPTO_memcmp, whose run
// time does not depend on where the bytes differ.
bool SameBytes(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

struct HashParts {
    int iterations = 0;
    std::string salt;
    std::string hash;
};

// Needs exactly four fields: the scheme first, then a whole decimal count from 1 to
// kMaxIterations, a non-empty Base64 salt, and a Base64 hash of exactly 32 bytes. A count of 0, or
// a hash of any other length, gives nothing.
std::optional<HashParts> ParseHash(std::string_view stored) {
    std::vector<std::string> parts;
    rules::SplitByText(std::string(stored), "$", parts);
    if (parts.size() != 4 || parts[0] != kScheme) return std::nullopt;
    HashParts result;
    const std::string& count = parts[1];
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), result.iterations);
    if (error != std::errc() || end != count.data() + count.size() || result.iterations < 1 ||
        result.iterations > kMaxIterations)
        return std::nullopt;
    auto salt = rules::Base64Decode(parts[2]);
    auto hash = rules::Base64Decode(parts[3]);
    if (!salt || !hash || salt->empty() || hash->size() != kHashBytes) return std::nullopt;
    result.salt = std::move(*salt);
    result.hash = std::move(*hash);
    return result;
}

}  // namespace

std::string HashLockPassword(std::string_view password, int iterations) {
    // An empty password gives the empty value that means no lock; a failing RAND_bytes call or
    // derivation returns the same empty value.
    if (password.empty()) return {};
    std::string salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1) return {};
    const auto hash = Derive(password, salt, iterations);
    if (!hash) return {};
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + rules::Base64Encode(salt) + "$" +
           rules::Base64Encode(*hash);
}

LockCheck CheckLockPassword(std::string_view typed, std::string_view stored_text) {
    const std::string stored = rules::TrimBlanks(std::string(stored_text));
    // An empty stored value opens for nothing, the empty typed password included.
    if (stored.empty()) return LockCheck::wrong;
    if (const auto parts = ParseHash(stored)) {
        const auto hash = Derive(typed, parts->salt, parts->iterations);
        return hash && SameBytes(*hash, parts->hash) ? LockCheck::match : LockCheck::wrong;
    }
    // A value that carries the scheme prefix but did not parse is wrong outright and is never
    // tried as a legacy Base64 value.
    if (stored.rfind(std::string(kScheme) + "$", 0) == 0) return LockCheck::wrong;
    // An empty typed password never matches a legacy value.
    return !typed.empty() && SameBytes(rules::Base64Encode(typed), stored) ? LockCheck::match_legacy
                                                                           : LockCheck::wrong;
}

}  // namespace gw::store
