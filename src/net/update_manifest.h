#pragma once
// The update manifest ("update.inf") and the addresses the update check may use.
#include <optional>
#include <string>
#include <string_view>

namespace gw::net {

// Fields written as #name=value# anywhere in the text; each value trimmed, empty when missing.
struct UpdateManifest {
    std::string product_ver;
    std::string updater_ver;
    std::string updater_size;  // as written, "," separators included
    std::string updater_url;
    std::string updater_sha256;
    std::string adcontent;
};

UpdateManifest ReadUpdateManifest(std::string_view text);

// The first value of #name=...# (name without case), trimmed; empty when there is none.
std::string ManifestField(std::string_view text, std::string_view name);

// A byte size with its "," separators removed; nothing when it is not a whole decimal number.
std::optional<long long> ParseUpdaterSize(std::string_view text);

// Everything the update check downloads comes over HTTPS, or plain HTTP from this machine
// (127.0.0.1, [::1], localhost) for a local test base; every other address is refused.
bool IsTrustedUpdateAddress(const std::string& address);

// base + channel + "/update.inf", base taken as a folder (a missing "/" at its end is added).
std::string ManifestAddress(const std::string& base, const std::string& channel);

}  // namespace gw::net
