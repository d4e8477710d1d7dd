// gleanwright: the desktop program.
#include <unistd.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/product.h"
#include "engine/start_checks.h"
#include "engine/update_services.h"
#include "platform/allocator.h"
#include "platform/program_folder.h"
#include "store/store_location.h"
#include "ui/message_service.h"
#include "ui/screenshot_tour.h"
#include "ui/start_window.h"
#include "ui/work_window.h"

namespace {

// Exit statuses: kOk after --help or --version, kUsage when ParseOptions refuses the command line,
// and kStartFailed when the folder, the store, the start checks or the work window fail. A full
// run returns the event loop's own status instead.
constexpr int kOk = 0;
constexpr int kUsage = 1;
constexpr int kStartFailed = 2;

constexpr const char* kHelp =
    "usage: gleanwright [--folder DIR] [--database URL] [/auto]\n"
    "  --folder DIR   the program folder holding gw.db and Gleanwright.ini (default:\n"
    "                 GLEANWRIGHT_HOME, else the folder of this program)\n"
    "  --database URL a PostgreSQL store (postgresql://...) instead of the folder's gw.db, as\n"
    "                 [store] url of Gleanwright.ini chooses one (gwtool db copy moves a store there)\n"
    "  /auto          start the automation loop at once\n"
    "  --version      the program's version\n";

struct Options {
    std::optional<std::string> folder;
    std::optional<std::string> database;
    std::optional<std::string> screenshots;  // hidden: pictures for the documentation
    std::vector<std::string> arguments;  // the rest, for the automatic start and the restarter
    bool help = false;
    bool version = false;
};

// Reading starts at index 1, skipping the program name. A repeated option keeps its last value. A
// --screenshots with no word after it, and any unknown word, fall through to arguments. Example:
// {prog, --folder, /a, /auto} gives folder "/a" and arguments {"/auto"}.
std::optional<Options> ParseOptions(const QStringList& words) {
    Options options;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const std::string word = words[i].toStdString();
        if (word == "--folder") {
            if (i + 1 == words.size()) {
                std::cerr << "gleanwright: --folder needs a folder\n";
                return std::nullopt;
            }
            options.folder = words[++i].toStdString();
        } else if (word == "--database") {
            if (i + 1 == words.size()) {
                std::cerr << "gleanwright: --database needs a postgresql:// address\n";
                return std::nullopt;
            }
            options.database = words[++i].toStdString();
        } else if (word == "--screenshots" && i + 1 < words.size()) {
            options.screenshots = words[++i].toStdString();
        } else if (word.rfind("--folder=", 0) == 0) {
            options.folder = word.substr(9);
        } else if (word == "--help" || word == "-h") {
            options.help = true;
        } else if (word == "--version") {
            options.version = true;
        } else {
            options.arguments.push_back(word);
        }
    }
    return options;
}

// Loads Qt's own qtbase texts for Chinese (China) from Qt's translations folder, whatever the
// system locale. When that file is not found, nothing is installed. The translator must outlive
// its use, so main keeps it beside app.
void LoadQtTranslation(QApplication& app, QTranslator& translator) {
    if (translator.load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

}  // namespace

int main(int argc, char** argv) {
    gw::platform::KeepLargeBlocksInHeap();
#ifdef GW_WITH_WEBENGINE
    // The embedded browser's sandbox cannot start for root; everyone else keeps it.
    if (geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // Qt WebEngine needs this attribute set before the QApplication below is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(gw::engine::kProductName);
    QApplication::setQuitOnLastWindowClosed(true);
    QTranslator translator;
    LoadQtTranslation(app, translator);

    // A refused command line has already printed its reason on standard error.
    const auto options = ParseOptions(QApplication::arguments());
    if (!options) return kUsage;
    if (options->help) {
        std::cout << kHelp;
        return kOk;
    }
    if (options->version) {
        std::cout << "gleanwright " << gw::engine::kProductVersion << '\n';
        return kOk;
    }

    std::string error;
    const auto folder = gw::platform::ResolveProgramFolder(options->folder, error);
    // No window exists yet, so the warning box has no parent.
    if (!folder) {
        gw::ui::ShowWarning(nullptr, QString::fromStdString(error));
        return kStartFailed;
    }
    // Like the other options, a store the program cannot work is refused on the terminal that gave it.
    const std::string database = options->database.value_or("");
    std::string store_url;
    if (!gw::store::ChosenStoreUrl(*folder, database, store_url, error)) {
        std::cerr << "gleanwright: " << error << '\n';
        return kStartFailed;
    }

    // state outlives the block: the start checks fill it and the work window is built on it. work
    // is an optional so it can be built inside the try and destroyed before the restart.
    gw::engine::EngineState state;
    std::optional<gw::ui::WorkWindow> work;
    {
        gw::ui::StartWindow start;
        start.ShowNow();
        gw::engine::StartResult checks;
        // The start window shows the checks' progress, and its lines are handed to the work window
        // afterwards.
        if (!gw::engine::RunStartChecks(*folder, database, start, state, checks)) return kStartFailed;
        if (options->screenshots) gw::ui::SaveScreenshot(&start, QString::fromStdString(*options->screenshots), "start");
        gw::ui::WorkOptions work_options;
        work_options.arguments = options->arguments;
        work_options.productver = checks.productver;
        work_options.store_url = database;
        work_options.start_lines = start.Lines();
        try {
            // Building the work window may throw; the failure is shown on the start window as a
            // connection problem with the exception's text.
            work.emplace(*folder, state, std::move(work_options));
        } catch (const std::exception& failure) {
            start.SetStatusText(gw::engine::kConnectionText);
            gw::ui::ShowWarning(&start, QString::fromUtf8(gw::engine::kConnectionMessage) + "\n" + failure.what());
            return kStartFailed;
        }
        work->Begin();
        if (options->screenshots) gw::ui::StartScreenshotTour(*work, QString::fromStdString(*options->screenshots));
        start.hide();
        const int status = QApplication::exec();
        // The update services are copied out before work is destroyed, so a requested restart
        // starts only after the work window is gone.
        const gw::engine::UpdateServices updates = work->Updates();
        work.reset();
        gw::engine::StartRequestedRestart(updates);
        return status;
    }
}
