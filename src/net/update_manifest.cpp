/*
 * Parses the #name=value# fields of an update manifest, reads its size field as a number, and
 * builds and vets the addresses fetched from.
 */
#include "net/update_manifest.h"

#include <curl/curl.h>

#include <charconv>

#include "rules/text.h"

namespace gw::net {

std::string ManifestField(std::string_view text, std::string_view name) {
    const std::string opening = "#" + std::string(name) + "=";
    const std::size_t found = rules::FindText(opening, text, false);
    // 0 means no match; otherwise the position is taken as 1-based. For "#product_ver= 3 #", the
    // 13-character opening found at 1 gives start 13, the closing '#' is at 16, and " 3 " trims to
    // "3".
    if (found == 0) return {};
    const std::size_t start = found - 1 + opening.size();
    const std::size_t end = text.find('#', start);
    // A value with no closing '#' counts as missing.
    if (end == std::string_view::npos) return {};
    return rules::TrimBlanks(text.substr(start, end - start));
}

UpdateManifest ReadUpdateManifest(std::string_view text) {
    return {.product_ver = ManifestField(text, "product_ver"),
            .updater_ver = ManifestField(text, "updater_ver"),
            .updater_size = ManifestField(text, "updater_size"),
            .updater_url = ManifestField(text, "updater_url"),
            .updater_sha256 = ManifestField(text, "updater_sha256"),
            .adcontent = ManifestField(text, "adcontent")};
}

std::optional<long long> ParseUpdaterSize(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c != ',') digits += c;
    }
    digits = rules::TrimBlanks(digits);
    long long size = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, size);
    // Commas go first, so "1,234,567" gives 1234567; empty text, trailing characters ("12kb") and
    // negatives give nothing.
    if (digits.empty() || error != std::errc() || stop != end || size < 0) return std::nullopt;
    return size;
}

bool IsTrustedUpdateAddress(const std::string& address) {
    CURLU* url = curl_url();
    if (!url) return false;
    bool trusted = false;
    if (curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        curl_url_get(url, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(url, CURLUPART_HOST, &host, 0);
        const std::string s = rules::AsciiLower(scheme ? scheme : "");
        const std::string h = rules::AsciiLower(host ? host : "");
        // An unparsable address stays refused; the IPv6 loopback is compared in bracketed form.
        trusted = (s == "https" && !h.empty()) || (s == "http" && (h == "127.0.0.1" || h == "[::1]" || h == "localhost"));
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(url);
    return trusted;
}

std::string ManifestAddress(const std::string& base, const std::string& channel) {
    std::string folder = base;
    // An empty base gets no slash, giving just "beta/update.inf" for channel beta.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + channel + "/update.inf";
}

}  // namespace gw::net
