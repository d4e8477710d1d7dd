#pragma once
// The update modes (1 automatic, 2 asked for by the program, 3 started by hand): read the list,
// show what is new, install it, record the version and start the main program again. The update
// window drives the steps one by one; the headless form runs them in a row.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "updater/command_line.h"
#include "updater/restart.h"

namespace gw::updater {

struct UpdateRunHooks {
    UpdaterLog log;                                    // a line appended to the log
    std::function<void(const std::string&)> message;  // a log message: replaces the log's text
    std::function<void(const std::string&)> status;   // a status message (Lab_msg)
    std::function<void(int done, int total)> files;   // files done of the total
    std::function<void(int percent)> progress;        // the running download
    std::function<void()> pump;                        // keeps the window alive during transfers
    std::atomic<bool>* stop = nullptr;                 // set when the window closes
    // Asks the user to close the main program; false cancels. Empty (the headless form, and
    // mode 1 always): the main program is ended instead.
    std::function<bool()> ask_close_main;
};

enum class CheckResult {
    Failed,          // a message says why
    NoneNewer,       // "无可用更新"
    Ready,           // entries shown; Install may follow
    NotInstallable,  // entries shown, but no key is configured to trust them
};

class UpdateSession {
public:
    UpdateSession(const UpdaterCommand& command, const std::filesystem::path& folder, const UpdateRunHooks& hooks);
    ~UpdateSession();
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

    CheckResult Check();
    // After Ready: installs every file and records the version. False with a status message.
    bool Install();
    // When no process id is known or that process no longer runs the main program.
    void StartMainProgram();
    int total() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The headless form: Check, Install and StartMainProgram in a row, "更新完成" at the end. True when
// the update was installed or there was none.
bool RunUpdate(const UpdaterCommand& command, const std::filesystem::path& folder, const UpdateRunHooks& hooks);

}  // namespace gw::updater
