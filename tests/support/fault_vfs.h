#pragma once
// A SQLite VFS for the tests that wraps the system's default one and, when armed, makes writes
// to the database files fail as a full disk (SQLITE_FULL) or a failing disk (SQLITE_IOERR) would.
// Installed as the default VFS, so every connection the code under test opens goes through it.
#include <atomic>

namespace gwtest {

enum class StoreFault { none, full, ioerr };

class FaultVfs {
public:
    // Registers the wrapper as the default VFS once per process.
    static void Install();
    // From now on every write, truncate and sync of a database, journal or WAL file fails.
    // writes_allowed lets that many writes through first (a fault in the middle of work).
    static void Arm(StoreFault fault, int writes_allowed = 0);
    static void Disarm() { Arm(StoreFault::none); }
    // Writes refused since the last Arm.
    static int Refused();
};

// Arms the VFS for the life of a scope.
class ScopedStoreFault {
public:
    explicit ScopedStoreFault(StoreFault fault, int writes_allowed = 0) { FaultVfs::Arm(fault, writes_allowed); }
    ~ScopedStoreFault() { FaultVfs::Disarm(); }
    ScopedStoreFault(const ScopedStoreFault&) = delete;
    ScopedStoreFault& operator=(const ScopedStoreFault&) = delete;
};

}  // namespace gwtest
