#pragma once
// The limits that keep a hostile site from exhausting the machine, and the TLS exceptions: the
// settings only Gleanwright.ini holds (sections limits and tls), each with a default that is safe
// when the file says nothing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gw::store {

// What every transfer and every picture is held to. Sizes in bytes, times in seconds.
struct LimitSettings {
    std::int64_t page_bytes = 32LL << 20;      // a page or post answer as received
    std::int64_t inflated_bytes = 32LL << 20;  // a gzip or deflate body after decompression
    std::int64_t file_bytes = 256LL << 20;     // one downloaded file on disk
    int page_seconds = 300;                    // whole exchange of a page or post, redirections included
    int file_seconds = 1800;                   // whole exchange of a file download
    int slow_bytes_per_second = 256;           // slower than this ...
    int slow_seconds = 60;                     // ... for this long cuts the transfer off
    int picture_width = 20000;                 // pixels
    int picture_height = 20000;
    std::int64_t picture_pixels = 50000000;    // width x height
    std::int64_t picture_memory_bytes = 512LL << 20;
    int picture_seconds = 60;
    // Hosts whose certificate is not verified (lower case, as written, without port).
    std::vector<std::string> insecure_hosts;
    // Trust anchors (PEM) used instead of the system store; empty: the system store.
    std::string ca_file;
};

// Reads sections limits and tls of the INI. A value that is not a positive whole number (or is
// missing) keeps its default; insecure_hosts is a list separated by commas or blanks.
LimitSettings LoadLimitSettings(const std::filesystem::path& ini);

// The section of the size and time limits; messages name it with the key a transfer ran into.
inline constexpr const char* kLimitsSection = "limits";

}  // namespace gw::store
