#pragma once
// The update list is trusted only when it carries a detached Ed25519 signature by the key the
// user configured: INI [update] public_key, or the key file beside the INI. Both hold the 32-byte
// public key in Base64 (scripts/update-publisher.sh prints it).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gw::updater {

inline constexpr const char* kPublicKeyFileName = "update_key.pub";
inline constexpr const char* kSignatureSuffix = ".sig";

// The configured public key (32 bytes). Nothing when none is configured; error says why when
// one is configured but is not a key.
std::optional<std::string> ConfiguredPublicKey(const std::filesystem::path& folder, std::string& error);

// Whether signature_text (the Base64 of a 64-byte Ed25519 signature) signs data with the key.
bool VerifyListSignature(std::string_view data, std::string_view signature_text, std::string_view public_key);

}  // namespace gw::updater
