/*
 * Wraps SQLite's default VFS so that writes can be made to fail on demand. Install registers a
 * copy of the default VFS whose Open places the real file just after a FaultFile and gives it
 * kMethods. Those methods pass every call through except Write, Truncate and Sync, which check the
 * shared atomics that Arm sets: armed picks the fault, allowed counts the writes still let
 * through, and refused counts the failures.
 */
#include "support/fault_vfs.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace gwtest {
namespace {

std::atomic<int> armed{0};  // a StoreFault
// Refusals keep decrementing this below zero, so it also counts the refused writes and truncates.
std::atomic<int> allowed{0};
std::atomic<int> refused{0};
sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs fault_vfs{};

// base must come first, because SQLite's sqlite3_file* is cast to FaultFile*.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->real; }

// The code of a refused write, or SQLITE_OK when this one may pass.
int Refusal() {
    const auto fault = static_cast<StoreFault>(armed.load());
    if (fault == StoreFault::none) return SQLITE_OK;
    // fetch_sub returns the old value. With writes_allowed = 2 the first two writes see 2 and 1
    // and pass, and the third sees 0 and is refused.
    if (allowed.fetch_sub(1) > 0) return SQLITE_OK;
    ++refused;
    return fault == StoreFault::full ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (const int code = Refusal()) return code;
    return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    // The refusal also uses up an allowance. A full disk keeps SQLITE_FULL, and any other fault
    // becomes a truncate error.
    if (const int code = Refusal()) return code == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_TRUNCATE;
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    // A sync uses up no allowance. It fails only under ioerr once the allowance is spent, so a
    // full disk never stops syncs.
    if (static_cast<StoreFault>(armed.load()) == StoreFault::ioerr && allowed.load() <= 0) {
        ++refused;
        return SQLITE_IOERR_FSYNC;
    }
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// Version 3 makes SQLite use every slot up to xUnfetch, so WAL shared memory and memory-mapped
// reads reach the real file.
const sqlite3_io_methods kMethods = {
    3,        &Close,       &Read,        &Write,    &Truncate,   &Sync,     &FileSize,
    &Lock,    &Unlock,      &CheckReservedLock,      &FileControl, &SectorSize, &DeviceCharacteristics,
    &ShmMap,  &ShmLock,     &ShmBarrier,  &ShmUnmap, &Fetch,      &Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* wrapper = reinterpret_cast<FaultFile*>(file);
    // The real file occupies the bytes after the wrapper, which Install adds to szOsFile.
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    const int code = real_vfs->xOpen(real_vfs, name, wrapper->real, flags, out_flags);
    // The methods are set even on failure: SQLite then calls xClose, which the real file needs.
    file->pMethods = wrapper->real->pMethods ? &kMethods : nullptr;
    return code;
}

}  // namespace

void FaultVfs::Install() {
    // Running this once keeps the wrapper from finding itself as the default VFS and then wrapping
    // itself.
    static std::once_flag once;
    std::call_once(once, [] {
        real_vfs = sqlite3_vfs_find(nullptr);
        fault_vfs = *real_vfs;
        fault_vfs.zName = "gwtest-fault";
        fault_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + real_vfs->szOsFile;
        fault_vfs.pAppData = nullptr;
        fault_vfs.xOpen = &Open;
        sqlite3_vfs_register(&fault_vfs, /*makeDflt=*/1);
    });
}

void FaultVfs::Arm(StoreFault fault, int writes_allowed) {
    allowed = writes_allowed;
    refused = 0;
    // armed is set last, so the allowance and the counter are already reset when the new fault
    // takes effect.
    armed = static_cast<int>(fault);
}

int FaultVfs::Refused() { return refused.load(); }

}  // namespace gwtest
