#pragma once
// One running copy per program folder: an exclusive flock on a lock file in the folder, taken in
// one try and held for the life of the process. The lock belongs to the file, so every
// spelling of the folder (a symlink, "dir/./", "dir//") finds the same one; the kernel drops it
// when the process ends, however it ends.
#include <filesystem>
#include <optional>
#include <string>

namespace gw::platform {

inline constexpr const char* kLockFileName = "Gleanwright.lock";

class InstanceLock {
public:
    enum class Outcome { Acquired, Held, Error };

    // Takes the folder's lock. Held: another process (or another lock object) has it. Error: the
    // lock file cannot be opened, with the reason in error.
    static Outcome Acquire(const std::filesystem::path& folder, std::optional<InstanceLock>& lock, std::string& error);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace gw::platform
