/*
 * Looks after the files of the program folder that are chosen by name in IsPrivateFileName. One
 * pass removes temporary copies of them left by an interrupted rewrite; the other narrows the
 * permissions of those that group or other users can reach. Both list the folder themselves and
 * return one log line per file handled.
 */
#include "store/private_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "store/connection.h"
#include "store/ini_file.h"
#include "store/safe_file.h"

namespace gw::store {
namespace {

std::string Octal(mode_t mode) {
    char text[8];
    // Only the permission bits are printed, as four octal digits: 0100644 gives "0644", which fits
    // the buffer.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

bool IsPrivateFileName(const std::string& name) {
    const std::string db = kDatabaseFileName;
    if (name == db || name == db + "-wal" || name == db + "-shm" || name == db + "-journal") return true;
    if (name == kIniFileName) return true;
    // gwdb.bak and the dated gwdb yyyymmdd .bak
    return name.size() >= 8 && name.rfind("gwdb", 0) == 0 && name.ends_with(".bak");
}

std::vector<std::string> RemoveUnfinishedCopies(const std::filesystem::path& folder) {
    std::vector<std::string> lines;
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t dot = name.rfind('.');
        // The suffix after the last dot must be exactly six characters: "gw.db.a1B2c3" is stripped
        // to "gw.db", which qualifies.
        if (dot == std::string::npos || name.size() - dot != 7 || !IsPrivateFileName(name.substr(0, dot))) continue;
        // is_regular_file follows links while is_symlink does not, so a link to a regular file is
        // kept.
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) leftovers.push_back(it->path());
    }
    // Removal waits until the listing is finished, so the directory is not changed while it is
    // being iterated.
    for (const auto& file : leftovers) {
        if (std::filesystem::remove(file, ec))
            lines.push_back("提示：删除了中断时未完成的临时文件" + file.filename().string());
    }
    return lines;
}

std::vector<std::string> NarrowPrivateFiles(const std::filesystem::path& folder) {
    std::vector<std::string> lines;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsPrivateFileName(name)) continue;
        struct stat info {};
        // lstat does not follow links, so S_ISREG skips links and other non-regular files.
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Only files with group or other bits set are changed: 0644 & 0077 is 044, so it is
        // narrowed, while 0600 is skipped.
        if ((info.st_mode & 0077) == 0) continue;
        if (::chmod(it->path().c_str(), kPrivateFileMode) == 0) {
            lines.push_back("提示：" + name + "的访问权限由" + Octal(info.st_mode) + "改为" + Octal(kPrivateFileMode) +
                            "，其他用户不能再读取");
        } else {
            lines.push_back("警告：" + name + "的访问权限" + Octal(info.st_mode) + "无法改为" + Octal(kPrivateFileMode) +
                            "（原因：" + std::strerror(errno) + "）");
        }
    }
    // ec is also set when the folder cannot be opened or the listing stops partway.
    if (ec) lines.push_back("警告：无法查看程序文件夹" + folder.string() + "（原因：" + ec.message() + "）");
    return lines;
}

}  // namespace gw::store
