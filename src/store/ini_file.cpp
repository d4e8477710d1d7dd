#include "store/ini_file.h"

#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "store/safe_file.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

namespace gw::store {
namespace {

struct Ini {
    CSimpleIniA data{/*utf8=*/true, /*multi_key=*/false, /*multi_line=*/false};
    bool readable = false;  // the file is absent or was read whole

    explicit Ini(const std::filesystem::path& path) {
        data.SetSpaces(false);  // key=value, as Windows writes it
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (status.type() == std::filesystem::file_type::not_found) {
            readable = true;
            return;
        }
        if (ec || status.type() != std::filesystem::file_type::regular) return;
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        readable = in.is_open() && !in.bad() && data.LoadData(bytes) >= 0;
    }
};

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool IsDateTime(std::string_view t) {
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (t.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool digit = t[i] >= '0' && t[i] <= '9';
        if (kShape[i] == 'd' ? !digit : t[i] != kShape[i]) return false;
    }
    return true;
}

// A profile value is one line.
std::string OneLine(std::string_view value) {
    std::string line;
    line.reserve(value.size());
    for (char c : value) {
        if (c != '\r' && c != '\n') line += c;
    }
    return line;
}

// Replaces the file as a whole, so neither a reader nor a full disk ever leaves half a file (or
// an empty one): on any failure the old file stays and the failure goes to standard error,
// since the callers have no log of their own here.
bool Save(Ini& ini, const std::filesystem::path& path) {
    std::string text;
    if (ini.data.Save(text, /*add_signature=*/false) < 0) {
        std::cerr << "Gleanwright.ini: cannot build the new content for " << path.string() << '\n';
        return false;
    }
    std::string error;
    if (!ReplaceFileContent(path, text, kPrivateFileMode, error)) {
        std::cerr << "Gleanwright.ini: " << error << "; the file is left as it was\n";
        return false;
    }
    return true;
}

// Holds the INI's folder locked while one write reads, changes and replaces the file: the workers
// of one folder write their own keys into the same file, and without the lock one of two writes
// that overlap would be lost. A folder that cannot be opened is written without the lock.
class FolderWriteLock {
public:
    explicit FolderWriteLock(const std::filesystem::path& ini) {
        const std::filesystem::path folder = ini.has_parent_path() ? ini.parent_path() : std::filesystem::path(".");
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderWriteLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWriteLock(const FolderWriteLock&) = delete;
    FolderWriteLock& operator=(const FolderWriteLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

std::filesystem::path IniPath(const std::filesystem::path& folder) { return folder / kIniFileName; }

std::string IniReadString(const std::filesystem::path& ini, std::string_view section, std::string_view key,
                          std::string_view fallback) {
    const Ini file(ini);
    const char* value = file.data.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
    return value ? std::string(value) : std::string(fallback);
}

int IniReadInteger(const std::filesystem::path& ini, std::string_view section, std::string_view key, int fallback) {
    const std::string text = Trimmed(IniReadString(ini, section, key, ""));
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return fallback;
    return value;
}

std::string IniReadDateTime(const std::filesystem::path& ini, std::string_view section, std::string_view key) {
    std::string text = Trimmed(IniReadString(ini, section, key, ""));
    return IsDateTime(text) ? text : std::string();
}

bool IniWriteString(const std::filesystem::path& ini, std::string_view section, std::string_view key,
                    std::string_view value) {
    const FolderWriteLock lock(ini);
    Ini file(ini);
    // A file that exists but cannot be read is not replaced by one holding a single key.
    if (!file.readable) return false;
    if (file.data.SetValue(std::string(section).c_str(), std::string(key).c_str(), OneLine(value).c_str()) < 0) {
        return false;
    }
    return Save(file, ini);
}

bool IniWriteInteger(const std::filesystem::path& ini, std::string_view section, std::string_view key, int value) {
    return IniWriteString(ini, section, key, std::to_string(value));
}

bool IniWriteDateTime(const std::filesystem::path& ini, std::string_view section, std::string_view key,
                      std::string_view date_time) {
    return IniWriteString(ini, section, key, date_time);
}

std::string PlanDayKey(long long plan_id) { return "plan" + std::to_string(plan_id); }
std::string PlanTimeKey(long long plan_id) { return "plantime" + std::to_string(plan_id); }

}  // namespace gw::store
