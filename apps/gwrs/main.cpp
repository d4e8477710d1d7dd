// gwrs: the restarter and updater companion of gleanwright and gleanwrightd.
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifdef GW_WITH_UPDATE_WINDOW
#include <QApplication>
#include <QTimer>

#include "ui/update_window.h"
#endif

#include "engine/product.h"
#include "updater/command_line.h"
#include "platform/program_folder.h"
#include "updater/restart.h"
#include "updater/update_run.h"

namespace {

// Exit codes: 0 for success and for --version and --help, 1 when ParseUpdaterCommand rejects the
// arguments, and 2 when the restart, the folder lookup or the update fails.
constexpr int kOk = 0;
constexpr int kUsage = 1;
constexpr int kFailed = 2;

constexpr const char* kHelp =
    "usage: gwrs [--headless] [--folder DIR] MODE PID COMMAND-LINE CHANNEL [ARGUMENTS]\n"
    "  MODE           0 restart, 1 automatic update, 2 update asked for by the program\n"
    "  PID            the main program's process id (0: none)\n"
    "  COMMAND-LINE   the main program's path and arguments, each in double quotes\n"
    "  CHANNEL        the update channel\n"
    "  ARGUMENTS      the arguments for the main program's next start (\"/auto\")\n"
    "  --headless     no window; the log goes to standard output\n"
    "  --folder DIR   the program folder (default: the main program's --folder, else\n"
    "                 GLEANWRIGHT_HOME, else the folder of this program)\n"
    "  --version      the program's version\n";

// The main program's own --folder, so an update lands where it keeps its files.
std::optional<std::string> MainProgramFolder(const gw::updater::UpdaterCommand& command) {
    const auto& words = command.main_arguments;
    // The first "--folder" among the main program's arguments wins, in either form. A bare
    // "--folder" with no word after it is passed over. In "--folder=/srv/gw", substr(9) drops the
    // nine characters of "--folder=" and leaves "/srv/gw".
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--folder" && i + 1 < words.size()) return words[i + 1];
        if (words[i].rfind("--folder=", 0) == 0) return words[i].substr(9);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    std::vector<std::string> arguments;
    std::optional<std::string> folder_option;
    bool headless = false;
    // gwrs's own options are picked out wherever they stand on the line. Every other word keeps
    // its order and goes to ParseUpdaterCommand. --version and --help end the run at once, even if
    // later words would not parse. A final "--folder" has no value, so it stays among the
    // arguments.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--folder" && i + 1 < argc) {
            folder_option = argv[++i];
            continue;
        }
        if (word == "--version") {
            std::cout << "gwrs " << gw::engine::kProductVersion << '\n';
            return kOk;
        }
        if (word == "--help" || word == "-h") {
            std::cout << kHelp;
            return kOk;
        }
        if (word == "--headless") {
            headless = true;
            continue;
        }
        arguments.push_back(word);
    }
    const auto command = gw::updater::ParseUpdaterCommand(arguments);
    if (!command) {
        std::cerr << "gwrs: the mode and the process id must be whole numbers\n" << kHelp;
        return kUsage;
    }
    // std::endl flushes each line, so a reader of a pipe sees the log as it is written.
    const gw::updater::UpdaterLog log = [](const std::string& line) { std::cout << line << std::endl; };
    // A restart returns before any program folder is resolved, so it needs none.
    if (command->mode == gw::updater::RestartMode) return gw::updater::RunRestart(*command, log) ? kOk : kFailed;
    // A --folder given to gwrs itself takes precedence over the main program's.
    if (!folder_option) folder_option = MainProgramFolder(*command);
    std::string error;
    const auto folder = gw::platform::ResolveProgramFolder(folder_option, error);
    if (!folder) {
        std::cerr << "gwrs: " << error << '\n';
        return kFailed;
    }
#ifdef GW_WITH_UPDATE_WINDOW
    // Without a display (a server, or gleanwrightd handing over) the headless form runs.
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    // The window opens only without --headless and when DISPLAY, WAYLAND_DISPLAY or
    // QT_QPA_PLATFORM is set; otherwise control falls through to the headless run below.
    if (!headless && display) {
        QApplication app(argc, argv);
        if (command->mode == gw::updater::AutoUpdateMode) QApplication::setApplicationName("GWupdater");
        gw::ui::UpdateWindow window(*command, *folder);
        window.show();
        window.activateWindow();
        // A zero-delay timer queues RunCheck so that it starts only once exec has begun the event
        // loop, after the window is shown.
        QTimer::singleShot(0, &window, [&window] { window.RunCheck(); });
        return QApplication::exec() == 0 ? kOk : kFailed;
    }
#else
    (void)headless;  // without the desktop build every form is headless
#endif
    gw::updater::UpdateRunHooks hooks;
    hooks.log = log;
    // In the headless form the status and the log both go to the same standard-output lines. Empty
    // messages are dropped.
    hooks.status = log;
    hooks.message = [&log](const std::string& text) {
        if (!text.empty()) log(text);
    };
    return gw::updater::RunUpdate(*command, *folder, hooks) ? kOk : kFailed;
}
