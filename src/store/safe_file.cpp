/*
 * Writes files whole through POSIX calls. ReplaceFileContent creates a mkostemp file next to the
 * target, sets its mode, writes through WriteAllBytes, fsyncs and closes it, renames it over the
 * target and then flushes the folder with SyncFolder. A nonzero errno in write_fault makes
 * WriteAllBytes fail before writing anything. CreateFolders creates the missing folders from the
 * outermost one inward.
 */
#include "store/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace gw::store {
namespace {

std::string Reason(const char* what, const std::filesystem::path& path, int error_number) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error_number);
}

// Read on every WriteAllBytes call; being atomic, it can be set while another thread writes
// without a data race.
std::atomic<int> write_fault{0};

}  // namespace

void SetWriteFaultForTests(int error_number) { write_fault = error_number; }

bool WriteAllBytes(int fd, std::string_view bytes) {
    // An empty write is never faulted: with nothing to write it returns true.
    if (const int fault = write_fault.load(); fault != 0 && !bytes.empty()) {
        errno = fault;
        return false;
    }
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop advances by n; an EINTR interruption
        // is retried.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncFolder(const std::filesystem::path& folder) {
    // An empty folder stands for the current directory, as for a file name without a parent.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool ReplaceFileContent(const std::filesystem::path& file, std::string_view bytes, mode_t mode, std::string& error) {
    // mkostemp overwrites the X's in place, so work then holds the real name used by rename and
    // unlink; being in the same folder keeps the rename on one filesystem.
    std::string work = file.string() + ".XXXXXX";
    const int fd = ::mkostemp(work.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Reason("cannot create a temporary file for", file, errno);
        return false;
    }
    const char* step = "cannot write";
    // fchmod sets the requested mode before any content is written.
    bool done = ::fchmod(fd, mode) == 0;
    if (done) done = WriteAllBytes(fd, bytes);
    if (done) {
        step = "cannot flush";
        done = ::fsync(fd) == 0;
    }
    // errno is kept right after the failing step because later calls may overwrite it; a close
    // error is reported only when nothing earlier failed.
    int saved = errno;
    if (::close(fd) != 0 && done) {
        done = false;
        saved = errno;
    }
    if (done) {
        step = "cannot rename the new content over";
        done = ::rename(work.c_str(), file.c_str()) == 0;
        saved = errno;
    }
    // Nothing was renamed, so removing the temporary file leaves the target as it was.
    if (!done) {
        ::unlink(work.c_str());
        error = Reason(step, file, saved);
        return false;
    }
    // The rename is done; a folder that cannot be flushed only leaves it less certain after a
    // power cut, so it is no failure of the write.
    SyncFolder(file.parent_path());
    error.clear();
    return true;
}

bool CreateFolders(const std::filesystem::path& folder, mode_t mode, std::string& error) {
    std::vector<std::filesystem::path> missing;
    std::error_code ec;
    // Collects every path up from folder that does not exist, stopping at the root, whose parent
    // is itself. For /a/b/c with only /a present, it collects /a/b/c and /a/b, and the next loop
    // creates /a/b first.
    for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted, e.g. when the folder appeared after the check.
        if (::mkdir(it->c_str(), mode) != 0 && errno != EEXIST) {
            error = Reason("cannot create the folder", *it, errno);
            return false;
        }
        // mkdir's mode passes through the umask; the folder gets exactly the mode asked for.
        ::chmod(it->c_str(), mode);
    }
    error.clear();
    return true;
}

}  // namespace gw::store
