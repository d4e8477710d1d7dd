#pragma once
// The engine's process-wide flags. Everything runs on the engine's one thread; the flags the
// network layer's transfers read (StopFlag, NetTimedOut, NetBusy, IdleSeconds) are atomics, and
// IdleSeconds is also reset by the upload worker.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "net/ftp_sessions.h"

namespace gw::engine {

// An article's outcome that the store refused: kept until a later write succeeds, so the
// article is neither lost nor taken again.
struct UnwrittenOutcome {
    std::int64_t id = 0;
    int errflag = 0;
    bool chkflag = false;
    bool postflag = false;
    bool posttime = false;
    // Back to the queue (actionflag stays 0) until retrytime; tries is the new count.
    bool retry = false;
    std::string retrytime;
    int tries = 0;
};

struct EngineState {
    // The automation loop is switched on.
    bool AutoMode = false;
    // A step runs; steps never nest.
    bool BusyFlag = false;
    // A stop was asked for: every wait and network point ends early while it is set.
    std::atomic<bool> StopFlag{false};
    // The next automatic step is a list collection; off: an article step.
    bool ListStepDue = false;
    // Seconds counted since the last automatic step.
    std::int32_t WaitSeconds = 0;
    // Seconds between two article steps: the plandelay of the plan last loaded.
    std::int32_t ArticleInterval = 1;
    // Id of the plan being worked on, as text; empty when none.
    std::string CurrentPlanId;
    // Articles published since the current plan's list step.
    std::int32_t PublishedThisRun = 0;
    // Failed fetches since the loop was last stopped.
    std::int32_t FailCount = 0;
    // Seconds since the last network activity.
    std::atomic<int> IdleSeconds{0};
    // A network operation (or a synonym job) runs.
    std::atomic<bool> NetBusy{false};
    // The watchdog fired; transfers abort while it is set.
    std::atomic<bool> NetTimedOut{false};
    // Plans switched on by their time window: "," then each id followed by a comma.
    std::string ScheduledPlans = ",";
    // A configuration window is open: the scheduler tick does nothing.
    bool DialogOpen = false;
    // Ticks since the last time-window check.
    std::int32_t TimeWindowCounter = 0;
    // The box "暂停定时": time-window checks are suspended.
    bool Pause = false;
    // A step ran out of memory: the step failed, and the daemon ends its run with its own status.
    bool OutOfMemory = false;
    // The database refused a write: no automatic step starts while this counts down (one per
    // tick), and the outcome below, when there is one, is written before anything else.
    int StorePauseSeconds = 0;
    std::optional<UnwrittenOutcome> PendingOutcome;
    // What the engine's FTP transfers remember between steps: each server's data-connection
    // mode and the partial downloads that may be resumed.
    net::FtpSessions FtpSessions;
};

}  // namespace gw::engine
