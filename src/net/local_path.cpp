/*
 * Resolves a typed address to a local path, then either returns a file's bytes or builds a
 * numbered, name-sorted listing of the entries in a folder that match a pattern. ListLocalPath
 * gets the path from FileSystemPath and decides between file and folder. For a folder it walks the
 * entries with fnmatch, collects Entry records, sorts them and renders each with Block, taking
 * timestamps from LocalTime. The caller's text is replaced only on a successful read or a
 * non-empty listing.
 */
#include "net/local_path.h"

#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "rules/address.h"
#include "rules/text.h"
#include "rules/url_encoding.h"

namespace gw::net {
namespace {

namespace fs = std::filesystem;

// The file system path of a local address; empty for forms this system has no files for.
std::string FileSystemPath(std::string_view address) {
    const std::string cleaned = rules::CleanUrlSlashes(address);
    std::string_view rest = cleaned;
    if (rules::AsciiLower(rest.substr(0, 5)) == "file:") {
        rest.remove_prefix(5);
        if (rest.starts_with("//")) rest.remove_prefix(2);
        return rest.starts_with('/') ? rules::UrlDecode(rest) : std::string();
    }
    return rest.starts_with('/') ? std::string(rest) : std::string();
}

// The bytes are assigned only after the whole read succeeds, so a failed read leaves the caller's
// text unchanged.
bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    bytes = std::move(content);
    return true;
}

// The file clock is mapped to the system clock to get a time_t, which is then formatted in the
// local time zone.
std::string LocalTime(fs::file_time_type time) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

struct Entry {
    std::string name;
    bool folder = false;
    std::uintmax_t size = 0;
    std::string time;
};

std::string Block(std::size_t number, const Entry& entry, const std::string& folder) {
    std::string block = std::to_string(number) + ".\r\n";
    block += entry.folder ? "[Dir]\r\n" : "[File]\r\n";
    block += "Name:  " + entry.name + "\r\n";
    block += "Path:  " + folder + entry.name + "\r\n";
    if (!entry.folder) block += "Size:  " + std::to_string(entry.size) + "\r\n";
    block += "Time:  " + entry.time + "\r\n\r\n";
    return block;
}

}  // namespace

bool ListLocalPath(std::string_view path, std::string& text) {
    std::string local = FileSystemPath(path);
    if (local.empty()) return true;

    // The local path always starts with '/', so rfind finds a slash; last is empty when the path
    // ends in '/'.
    const std::string last = local.substr(local.rfind('/') + 1);
    std::error_code error;
    if (!last.empty() && last.find_first_of("?*") == std::string::npos) {
        if (fs::is_regular_file(local, error)) return ReadFile(local, text);
        local += '/';
    }
    const std::string pattern = local.back() == '/' ? local + "*" : local;
    const std::string folder = pattern.substr(0, pattern.rfind('/') + 1);
    const std::string name_pattern = pattern.substr(folder.size());
    if (!fs::is_directory(folder, error)) return true;

    std::vector<Entry> entries;
    fs::directory_iterator it(folder, error);
    if (error) return false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return false;
        const std::string name = it->path().filename().string();
        // With flags 0, a leading dot is not special, so * also lists hidden names.
        if (fnmatch(name_pattern.c_str(), name.c_str(), 0) != 0) continue;
        Entry entry;
        entry.name = name;
        // A failure on one entry does not fail the listing: its size becomes 0 and its time empty.
        std::error_code ignored;
        entry.folder = it->is_directory(ignored);
        if (!entry.folder) {
            const auto size = it->file_size(ignored);
            entry.size = ignored ? 0 : size;
        }
        const auto time = it->last_write_time(ignored);
        entry.time = ignored ? std::string() : LocalTime(time);
        entries.push_back(std::move(entry));
    }
    // An error from the last increment ends the loop, so it is checked again here.
    if (error) return false;
    if (entries.empty()) return true;

    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // The text is cleared only now, so an empty match keeps it.
    text.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) text += Block(i + 1, entries[i], folder);
    return true;
}

}  // namespace gw::net
