/*
 * Builds LimitSettings from the INI. Each numeric limit is read as text from section limits and
 * kept only when it is a positive whole number, otherwise the struct's default remains. The tls
 * section supplies the list of unverified hosts, lowered, and the trust file path, trimmed.
 */
#include "store/limit_settings.h"

#include <charconv>

#include "rules/text.h"
#include "store/ini_file.h"

namespace gw::store {
namespace {

std::int64_t ReadPositive(const std::filesystem::path& ini, std::string_view key, std::int64_t fallback) {
    const std::string text = rules::TrimBlanks(IniReadString(ini, kLimitsSection, key, ""));
    std::int64_t value = 0;
    // The trimmed text must be a whole integer: "12MB", "0", "-5", "" and numbers beyond 64 bits
    // all give the fallback.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value <= 0) return fallback;
    return value;
}

int ReadPositiveInt(const std::filesystem::path& ini, std::string_view key, int fallback) {
    const std::int64_t value = ReadPositive(ini, key, fallback);
    // A positive value that does not fit in int also falls back; for example, 3000000000 gives
    // fallback.
    return value > 0x7FFFFFFF ? fallback : static_cast<int>(value);
}

std::vector<std::string> HostList(std::string_view text) {
    std::vector<std::string> hosts;
    std::string current;
    const auto flush = [&] {
        if (!current.empty()) hosts.push_back(rules::AsciiLower(current));
        current.clear();
    };
    for (const char c : text) {
        // Commas, semicolons and every byte up to the space character separate hosts, and empty
        // runs are dropped. Example: "A.com; b.org,,c" gives a.com, b.org and c; bytes above 0x7F
        // are kept.
        if (c == ',' || c == ';' || static_cast<unsigned char>(c) <= ' ') {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return hosts;
}

}  // namespace

LimitSettings LoadLimitSettings(const std::filesystem::path& ini) {
    LimitSettings s;
    s.page_bytes = ReadPositive(ini, "page_bytes", s.page_bytes);
    s.inflated_bytes = ReadPositive(ini, "inflated_bytes", s.inflated_bytes);
    s.file_bytes = ReadPositive(ini, "file_bytes", s.file_bytes);
    s.page_seconds = ReadPositiveInt(ini, "page_seconds", s.page_seconds);
    s.file_seconds = ReadPositiveInt(ini, "file_seconds", s.file_seconds);
    s.slow_bytes_per_second = ReadPositiveInt(ini, "slow_bytes_per_second", s.slow_bytes_per_second);
    s.slow_seconds = ReadPositiveInt(ini, "slow_seconds", s.slow_seconds);
    s.picture_width = ReadPositiveInt(ini, "picture_width", s.picture_width);
    s.picture_height = ReadPositiveInt(ini, "picture_height", s.picture_height);
    s.picture_pixels = ReadPositive(ini, "picture_pixels", s.picture_pixels);
    s.picture_memory_bytes = ReadPositive(ini, "picture_memory_bytes", s.picture_memory_bytes);
    s.picture_seconds = ReadPositiveInt(ini, "picture_seconds", s.picture_seconds);
    s.insecure_hosts = HostList(IniReadString(ini, "tls", "insecure_hosts", ""));
    s.ca_file = rules::TrimBlanks(IniReadString(ini, "tls", "ca_file", ""));
    return s;
}

}  // namespace gw::store
