/*
 * Takes a non-blocking exclusive flock on the folder's lock file; the move-only InstanceLock owns
 * the descriptor, and closing it releases the lock.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace gw::platform {

InstanceLock::Outcome InstanceLock::Acquire(const std::filesystem::path& folder, std::optional<InstanceLock>& lock,
                                            std::string& error) {
    const std::filesystem::path file = folder / kLockFileName;
    // O_NOFOLLOW refuses a lock file that is a symlink; O_CLOEXEC keeps started programs from
    // inheriting the descriptor and with it the lock.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return Outcome::Error;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is saved before close can change it.
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK) return Outcome::Held;
        error = "cannot lock " + file.string() + ": " + std::strerror(reason);
        return Outcome::Error;
    }
    lock.emplace(InstanceLock(fd));
    error.clear();
    return Outcome::Acquired;
}

// The source is left at -1 so only one object closes the descriptor.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace gw::platform
