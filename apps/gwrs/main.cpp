// gwrs: the restarter and updater companion of gleanwright and gleanwrightd.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "engine/product.h"
#include "updater/command_line.h"
#include "updater/restart.h"

namespace {

constexpr int kOk = 0;
constexpr int kUsage = 1;
constexpr int kFailed = 2;

constexpr const char* kHelp =
    "usage: gwrs [--headless] MODE PID COMMAND-LINE CHANNEL [ARGUMENTS]\n"
    "  MODE           0 restart, 1 automatic update, 2 update asked for by the program\n"
    "  PID            the main program's process id (0: none)\n"
    "  COMMAND-LINE   the main program's path and arguments, each in double quotes\n"
    "  CHANNEL        the update channel\n"
    "  ARGUMENTS      the arguments for the main program's next start (\"/auto\")\n"
    "  --headless     no window; the log goes to standard output\n"
    "  --version      the program's version\n";

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--version") {
            std::cout << "gwrs " << gw::engine::kProductVersion << '\n';
            return kOk;
        }
        if (word == "--help" || word == "-h") {
            std::cout << kHelp;
            return kOk;
        }
        if (word == "--headless") continue;
        arguments.push_back(word);
    }
    const auto command = gw::updater::ParseUpdaterCommand(arguments);
    if (!command) {
        std::cerr << "gwrs: the mode and the process id must be whole numbers\n" << kHelp;
        return kUsage;
    }
    const gw::updater::UpdaterLog log = [](const std::string& line) { std::cout << line << std::endl; };
    if (command->mode == gw::updater::RestartMode) return gw::updater::RunRestart(*command, log) ? kOk : kFailed;
    log("gwrs: updates are not available in this build");
    return kFailed;
}
