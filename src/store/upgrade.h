#pragma once
// Brings a gw.db written by any earlier version to the current schema (kSchemaVersion): adds the
// missing columns with their defaults, rewrites stored rules into the newer encodings, records
// the version in base.softver, and keeps gwdb.bak (upgrade_backup.h) while it works.
#include <filesystem>
#include <functional>
#include <string>

namespace gw::store {

inline constexpr int kDefaultProductVer = 20000;

// How the upgrade speaks to its caller. Every member may be left empty.
struct UpgradeHooks {
    // A step's failure text, for a message box (the start-up) or standard error (gwtool).
    std::function<void(const std::string&)> message;
    // One line per step and its outcome, and the database's own error texts.
    std::function<void(const std::string&)> progress;
    // Called after every converted row, so a front end stays alive during long conversions.
    std::function<void()> pump;
};

struct UpgradeResult {
    bool ok = false;
    // base.productver as found before any step ran: the recorded build number
    // (kDefaultProductVer when the column is missing or empty).
    int productver = kDefaultProductVer;
};

// Opens gw.db of the folder itself and closes it again before returning. ok is true when the
// file is at the current schema or a newer one at the end. On failure gwdb.bak stays, so the
// next start can restore it and begin again from the state before the first attempt.
UpgradeResult UpgradeSchema(const std::filesystem::path& folder, const UpgradeHooks& hooks);

}  // namespace gw::store
