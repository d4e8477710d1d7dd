/*
 * Copies a file through a temporary file beside the destination. The temporary is opened with
 * mkostemp, given its permissions, filled, flushed with fsync, closed and renamed over the
 * destination, and then the folder is synced. FileDescriptor closes whatever is still open on
 * every early return. Its Close lets the result of closing the output count toward success.
 */
#include "store/file_copy.h"

#include "platform/test_pause.h"
#include "store/safe_file.h"
#include "store/upgrade_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace gw::store {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // The descriptor is set to -1 before closing, so the destructor never closes it a second time.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool CopyBytes(int from, int to) {
    char buffer[1 << 16];
    while (true) {
        // A read of 0 bytes is the end of the file. A read interrupted by a signal is retried, and
        // any other error fails the copy.
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!WriteAllBytes(to, std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
    }
}

}  // namespace

bool CopyFileContent(const std::filesystem::path& source, const std::filesystem::path& destination,
                     std::optional<mode_t> mode) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        return false;
    }
    // mkostemp replaces the XXXXXX in place, so work then holds the real temporary name that
    // rename and unlink use.
    std::string work = destination.string() + ".XXXXXX";
    FileDescriptor out(::mkostemp(work.data(), O_CLOEXEC));
    if (out.get() < 0) return false;
    // Masking with 0777 keeps only the permission bits of the source.
    const bool written = ::fchmod(out.get(), mode ? *mode : info.st_mode & 0777) == 0 && CopyBytes(in.get(), out.get());
    if (written && destination.filename() == kWorkingBackupName) platform::TestPausePoint("backup-copy");
    const bool copied =
        written && ::fsync(out.get()) == 0 && out.Close() && ::rename(work.c_str(), destination.c_str()) == 0;
    // The temporary file is removed on any failure. The rename has not happened, so the
    // destination is unchanged.
    if (!copied) {
        ::unlink(work.c_str());
        return false;
    }
    // The rename has already succeeded, so the copy is reported as done whatever the folder sync
    // gives.
    SyncFolder(destination.parent_path());
    return true;
}

}  // namespace gw::store
