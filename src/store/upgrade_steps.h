#pragma once
// The parts of the schema upgrade, shared by its source files only.
#include "store/connection.h"
#include "store/upgrade.h"

#include <string>
#include <vector>

namespace gw::store::upgrade {

// One upgrade run: its connection and its caller's hooks.
struct Run {
    Connection& db;
    const UpgradeHooks& hooks;

    void Message(const std::string& text) const {
        if (hooks.message) hooks.message(text);
    }
    void Progress(const std::string& text) const {
        if (hooks.progress) hooks.progress(text);
    }
    void Pump() const {
        if (hooks.pump) hooks.pump();
    }
    // A statement whose failure the upgrade ignores; the failure is still reported as progress.
    void TryExecute(const std::string& sql) const;
};

// The column's presence as a query of the table shows it; a table that cannot be read has none.
bool TableHasColumn(Connection& db, const std::string& table, const std::string& column);

// Everything up to and including 2.4.5, for files below that version.
bool RunBaseStep(Run& run);

// The steps after the base step, each run when the working version is below `version` and at
// least `minimum`.
struct ChainStep {
    const char* version;
    const char* minimum;
    bool (*work)(Run& run);
};
const std::vector<ChainStep>& ChainSteps();

// The columns list keeps for the retries of an article (tries, retrytime); run at every upgrade,
// whatever the version, since they came after the current version was fixed.
bool AddRetryColumns(Run& run);
// The table of the plans' leases, by presence like the retry columns.
bool AddLeaseTable(Run& run);

// The conversions of stored rules, each in one transaction that an error rolls back as a whole.
// Those of 2.4.5 then log the row and go on (true); the automatic lists of 2.4.19 fail.
bool ConvertPublishRules(Run& run);
bool ConvertCollectionRules(Run& run);
bool ConvertAutomaticLists(Run& run);

}  // namespace gw::store::upgrade
