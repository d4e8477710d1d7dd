/*
 * Carries out restart mode: when a process id is given, it waits for that process to end while it
 * still runs the main program, then starts the main program detached with RestartArguments,
 * logging each outcome.
 */
#include "updater/restart.h"

#include "platform/process_spawn.h"
#include "platform/process_watch.h"

namespace gw::updater {

bool RunRestart(const UpdaterCommand& command, const UpdaterLog& log) {
    if (command.main_program.empty()) {
        log("gwrs: no main program on the command line, nothing to restart");
        return false;
    }
    // A process id of 0 means none is known, and the wait is skipped.
    if (command.process_id > 0) {
        const auto pid = static_cast<pid_t>(command.process_id);
        switch (platform::WaitForProgramEnd(pid, command.main_program)) {
            case platform::ProcessWaitResult::Ended:
                log("gwrs: process " + std::to_string(pid) + " has ended");
                break;
            // The process had already ended; no line is logged and the restart goes on.
            case platform::ProcessWaitResult::Gone:
                break;
            case platform::ProcessWaitResult::NotProgram:
                // The id was given to another program: ours has ended long ago.
                log("gwrs: process " + std::to_string(pid) + " is not " + command.main_program + ", not waited for");
                break;
            // Nothing is started, since the old process may still be running.
            case platform::ProcessWaitResult::Failed:
                log("gwrs: cannot wait for process " + std::to_string(pid));
                return false;
        }
    }
    if (!platform::SpawnDetached(command.main_program, RestartArguments(command))) {
        log("gwrs: cannot start " + command.main_program);
        return false;
    }
    log("gwrs: started " + command.main_program);
    return true;
}

}  // namespace gw::updater
