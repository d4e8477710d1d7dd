#pragma once
// The update list (list.xml): the entries newer than the installed version and the files they
// bring, each with its SHA-256.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::updater {

// One file to install (a download list record).
struct UpdateFile {
    std::string name;
    std::string path;      // sub-folder of the program folder, "/" separated; may be empty
    std::int64_t size = 0;
    bool umod = false;     // the main program must not run while it is installed
    int compress = 0;      // 0 plain file, 1 one entry of an archive, 2 the whole archive
    std::string address;
    std::string type;      // "main", "run" or empty
    std::string sha256;    // lower-case hex
};

// An entry shown to the user.
struct UpdateEntry {
    std::string title;
    std::string date;
    std::string log;
};

enum class ListStatus {
    Newer,       // entries and files to install
    NoneNewer,   // "无可用更新"
    Empty,       // "获取更新信息无可用数据"
    Invalid,     // "获取更新信息无效"
    Unreadable,  // the XML reader's error in error
    BadFile,     // "解析更新信息失败"
};

struct UpdateList {
    ListStatus status = ListStatus::Invalid;
    std::string error;
    std::vector<UpdateEntry> entries;  // document order
    std::vector<UpdateFile> files;     // document order, one per path and name
    int total = 0;                     // children of every downfiles element
    long long highest = 0;             // the highest ver of the newer entries; 0 when none had one
};

// Reads the list, keeping the entries whose ver is above installed_ver (and those without ver).
// A file needs a name, a size, a SHA-256, an https (or local) address, and a name and path that
// stay inside the program folder; one without is BadFile.
UpdateList ReadUpdateList(std::string_view text, const std::string& installed_ver);

// path/name below the folder, or nothing when either would leave it ("..", an absolute path,
// a name with a separator).
std::optional<std::filesystem::path> InstalledPathOf(const UpdateFile& file);

}  // namespace gw::updater
