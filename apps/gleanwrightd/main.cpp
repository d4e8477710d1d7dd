// gleanwrightd: the engine without windows, for servers and cron.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console_host.h"
#include "daemon_loop.h"
#include "plan_status.h"
#include "workers.h"
#include "engine/article_step.h"
#include "engine/auto_start.h"
#include "engine/closing.h"
#include "engine/list_step.h"
#include "engine/plan_lease_keeper.h"
#include "engine/product.h"
#include "engine/product_keys.h"
#include "engine/start_checks.h"
#include "engine/step_by_hand_lease.h"
#include "engine/step_failure.h"
#include "engine/step_context.h"
#include "engine/synonym_worker.h"
#include "engine/update_services.h"
#include "net/ftp_upload_worker.h"
#include "net/http_client.h"
#include "net/translate.h"
#include "platform/program_folder.h"
#include "platform/allocator.h"
#include "store/ini_file.h"
#include "store/loaders.h"
#include "store/plan_lease.h"
#include "store/settings.h"
#include "store/store_location.h"
#include "store/store_open.h"

namespace {

constexpr const char* kProgramName = "gleanwrightd";
constexpr int kOk = 0;
constexpr int kUsage = 1;
constexpr int kStartFailed = 2;
constexpr int kOutOfMemory = 3;
constexpr int kStoreFault = 4;
constexpr int kPlanNotWorked = 5;
// A restart was requested under systemd: the unit (Restart=on-failure) starts us again, since a
// gwrs left behind in the unit's control group would be ended with it.
constexpr int kRestartBySystemd = 6;
// With --jobs: a worker could not start, was killed or ended with a failure status.
constexpr int kWorkerFailed = 7;

constexpr const char* kHelp =
    "usage: gleanwrightd [--folder DIR] [--database URL] [--plans ID,ID...] [--panes LIST] [--jobs N | --once [--json] |\n"
    "                    --collect-list PLAN_ID | --process-article [ARTICLE_ID] | --status [--json]]\n"
    "Runs the automation loop over the plans ticked at the last close, without windows, and\n"
    "logs to standard output; SIGTERM or SIGINT stops it as the stop button does; SIGHUP reloads\n"
    "the settings and plans before the next step.\n"
    "  --folder DIR   the program folder holding gw.db and Gleanwright.ini (default:\n"
    "                 GLEANWRIGHT_HOME, else the folder of this program)\n"
    "  --database URL a PostgreSQL store (postgresql://...) instead of the folder's gw.db, as\n"
    "                 [store] url of Gleanwright.ini chooses one (gwtool db copy moves a store there)\n"
    "  --plans ID,ID  work these plans instead of those ticked at the last close\n"
    "  --panes LIST   also write these panes besides the work log (info): all, or names such as\n"
    "                 codeview,codeview_fx,codeview_post,codeview_result; texts longer than\n"
    "                 [log] panetextmax of Gleanwright.ini (default 2000 characters) are cut\n"
    "  --jobs N       run N workers over the folder's gw.db (default 1), each a process of its own;\n"
    "                 a plan is worked by one worker at a time, under a lease that lapses after\n"
    "                 [store] lease_seconds of Gleanwright.ini (default 120) when its worker died\n"
    "  --once         work each ticked plan once (its list step, then its articles), print a\n"
    "                 summary line, then exit\n"
    "  --status       print, from gw.db, each ticked plan (or those of --plans) with its queue\n"
    "                 length, articles published today, last run and last error, then exit;\n"
    "                 a running daemon is not disturbed\n"
    "  --json         with --status, print that as one JSON object; with --once, also print the summary as one JSON object on its own line\n"
    "  --collect-list PLAN_ID\n"
    "                 run one list step of the plan by hand, then exit\n"
    "  --process-article [ARTICLE_ID]\n"
    "                 run one article step by hand (without an id: the first unprocessed\n"
    "                 article), then exit\n"
    "  --help         this text\n"
    "  --version      the program's version\n"
    "Exit status: 0 done, 1 bad arguments or a step by hand that failed, 2 the start checks failed (a second copy in the\n"
    "same folder, no gw.db, a database that cannot be opened or upgraded), 3 a step ran out of memory (the\n"
    "run stops after saving its state), 4 with --once, the run ended early because gw.db refused a write (the\n"
    "next run goes on from there), 5 with --once, a ticked plan could not be worked (its list step failed, or\n"
    "no list step could start at all), 7 with --jobs, a worker could not start, was killed or failed.\n";

volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t reload_signal = 0;

void OnStopSignal(int) { stop_signal = 1; }
void OnReloadSignal(int) { reload_signal = 1; }

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    struct sigaction reload {};
    reload.sa_handler = &OnReloadSignal;
    sigemptyset(&reload.sa_mask);
    reload.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &reload, nullptr);
}

struct Options {
    std::optional<std::string> folder;
    std::optional<std::string> database;
    bool once = false;
    bool json = false;
    bool status = false;
    bool help = false;
    bool version = false;
    // A step by hand: "list" or "article", with its id (may be empty for an article).
    std::string step;
    std::string step_id;
    // --plans: the plans to tick instead of recplansel.
    std::optional<std::vector<std::int64_t>> plans;
    // --panes: the panes written besides Info (steps by hand write them all unless told).
    std::optional<std::set<gw::engine::Pane>> panes;
    std::optional<std::string> panes_text;
    // --jobs: the number of workers; --worker: this process is that worker of them (from 1 on).
    int jobs = 1;
    int worker = 0;
};

// A whole number from low to high, or nothing.
std::optional<int> NumberArgument(const char* text, int low, int high) {
    const std::string word = text ? text : "";
    if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(word);
    if (value < low || value > high) return std::nullopt;
    return value;
}

// Nothing, after saying why, when the arguments make no sense.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--folder") {
            if (i + 1 == argc) {
                std::cerr << kProgramName << ": --folder needs a folder\n";
                return std::nullopt;
            }
            options.folder = argv[++i];
        } else if (word.rfind("--folder=", 0) == 0) {
            options.folder = word.substr(9);
        } else if (word == "--database") {
            if (i + 1 == argc) {
                std::cerr << kProgramName << ": --database needs a postgresql:// address\n";
                return std::nullopt;
            }
            options.database = argv[++i];
        } else if (word == "--plans") {
            const std::vector<std::int64_t> ids =
                i + 1 < argc ? gw::engine::PlanIdsOf(std::string(",") + argv[i + 1]) : std::vector<std::int64_t>{};
            if (ids.empty()) {
                std::cerr << kProgramName << ": --plans needs plan ids such as 3,12\n";
                return std::nullopt;
            }
            options.plans = ids;
            ++i;
        } else if (word == "--panes") {
            options.panes = i + 1 < argc ? gleanwrightd::ParsePaneList(argv[i + 1]) : std::nullopt;
            if (options.panes) options.panes_text = argv[i + 1];
            if (!options.panes) {
                std::cerr << kProgramName
                          << ": --panes needs all or pane names such as codeview,codeview_fx,codeview_post\n";
                return std::nullopt;
            }
            ++i;
        } else if (word == "--jobs" || word == "--worker") {
            const bool jobs = word == "--jobs";
            const auto number = NumberArgument(i + 1 < argc ? argv[i + 1] : nullptr, 1, gleanwrightd::kMaxJobs);
            if (!number) {
                std::cerr << kProgramName << ": " << word << " needs a number from 1 to " << gleanwrightd::kMaxJobs
                          << '\n';
                return std::nullopt;
            }
            (jobs ? options.jobs : options.worker) = *number;
            ++i;
        } else if (word == "--status") {
            options.status = true;
        } else if (word == "--json") {
            options.json = true;
        } else if (word == "--once") {
            options.once = true;
        } else if (word == "--collect-list") {
            if (i + 1 == argc || !gw::store::ParseId(argv[i + 1])) {
                std::cerr << kProgramName << ": --collect-list needs a plan id\n";
                return std::nullopt;
            }
            options.step = "list";
            options.step_id = argv[++i];
        } else if (word == "--process-article") {
            options.step = "article";
            if (i + 1 < argc && gw::store::ParseId(argv[i + 1])) options.step_id = argv[++i];
        } else if (word == "--help" || word == "-h") {
            options.help = true;
        } else if (word == "--version") {
            options.version = true;
        } else if (word.rfind("--", 0) == 0) {
            std::cerr << kProgramName << ": unknown option " << word << " (--help lists them)\n";
            return std::nullopt;
        }
        // Other arguments (such as /auto, which the desktop program knows) change nothing here.
    }
    if ((options.jobs > 1 || options.worker > 0) && (options.once || !options.step.empty())) {
        std::cerr << kProgramName << ": --jobs works with the automation loop only, not with --once or a step by hand\n";
        return std::nullopt;
    }
    return options;
}

// The plan a step by hand works: the list step's own; for an article, the article's plan, or
// without an id the plan of the oldest unprocessed article ("0" when there is none).
std::string StepPlan(gw::store::Connection& db, const std::string& step, const std::string& id) {
    if (step == "list") return id;
    auto query = id.empty() ? db.Query("select planid from list where actionflag=0 order by id limit 1")
                            : db.Query("select planid from list where id=?", *gw::store::ParseId(id));
    if (query.Next() && !query.IsNull(0)) return query.Text(0);
    return "0";
}

// One step by hand, as the buttons of the main window run it, on the plan of StepPlan.
bool RunStep(gw::engine::StepContext& ctx, const std::string& step, const std::string& id, const std::string& plan) {
    gw::engine::EngineState& state = ctx.state;
    state.StopFlag = false;
    state.BusyFlag = true;
    state.CurrentPlanId = plan;
    const bool completed = step == "list" ? gw::engine::CollectList(ctx) : gw::engine::ProcessArticle(ctx, id);
    state.BusyFlag = false;
    return completed;
}

// The peak resident memory of this process in MiB, or -1 when the system does not say.
long PeakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    }
    return -1;
}

// --jobs N: the start checks under the folder's lock, then the workers until they all ended.
int RunSupervisor(const std::filesystem::path& folder, const Options& options, gleanwrightd::ConsoleHost& host,
                  gw::engine::EngineState& state) {
    using namespace gw::engine;
    StartResult start;
    const std::string store_url = options.database.value_or("");
    if (!RunStartChecks(folder, store_url, host, state, start)) return kStartFailed;
    std::string error;
    auto db = gw::store::OpenStore(folder, store_url, error);
    if (!db) {
        host.WriteLog(Pane::Info, "错误：" + error, Colour::red);
        return kStartFailed;
    }
    // Under the lock no worker of an earlier run is alive: the leases it left are void. A shared
    // PostgreSQL store has workers of other machines too: there the leases of dead workers lapse.
    const auto clear_leases = [&db, &host] {
        if (db->Kind() != gw::store::DatabaseKind::sqlite) return true;
        try {
            const int cleared = gw::store::ClearPlanLeases(*db);
            if (cleared > 0)
                host.WriteLog(Pane::Info, std::to_string(cleared) + " leases of ended workers cleared", Colour::grey);
            return true;
        } catch (const std::exception& failure) {
            host.WriteLog(Pane::Info, std::string("错误：") + failure.what(), Colour::red);
            return false;
        }
    };
    if (!clear_leases()) return kStartFailed;
    gw::store::Settings settings;
    if (!gw::store::LoadSettings(*db, settings, error)) host.WriteLog(Pane::Info, "警告：" + error, Colour::red);
    const auto ini = gw::store::IniPath(folder);
    std::vector<std::int64_t> ticked = BeginAutomaticStart(ini, settings, state);
    if (options.plans) ticked = *options.plans;
    const std::string plans = ticked.empty() ? std::string("none") : PlanIdsText(ticked).substr(1);
    host.WriteLog(Pane::Info,
                  std::string(kProgramName) + " " + kProductVersion + " ready in " + folder.string() +
                      "; ticked plans: " + plans + "; workers: " + std::to_string(options.jobs),
                  Colour::black);
    const gleanwrightd::WorkerLaunch launch{folder, options.jobs, ticked, options.panes_text, options.database};
    const int failed = gleanwrightd::SuperviseWorkers(launch, host, stop_signal, reload_signal);
    clear_leases();
    SaveClosingState(*db, ini, settings, ticked, state);
    host.WriteLog(Pane::Info, "stopping", Colour::black);
    return failed > 0 ? kWorkerFailed : kOk;
}

// One of the workers of --jobs: the loop over the plans it can lease, until its parent stops it.
int RunWorker(const std::filesystem::path& folder, const Options& options, gleanwrightd::ConsoleHost& host,
              gw::engine::EngineState& state, gw::store::Connection& db, gw::store::Settings& settings) {
    using namespace gw::engine;
    const auto ini = gw::store::IniPath(folder);
    std::vector<std::int64_t> ticked = options.plans.value_or(std::vector<std::int64_t>{});
    PlanLeaseKeeper leases(db, gw::store::LeaseHolderName(), gw::store::ReadLeaseSeconds(ini));
    host.WriteLog(Pane::Info,
                  "worker ready as lease holder " + leases.holder() + "; lease time " +
                      std::to_string(leases.seconds()) + " s",
                  Colour::black);
    UpdateServices services{folder, 0, {}};
    {
        SynonymWorker synonym_worker;
        gw::net::FtpUploadWorker ftp_worker;
        StepContext ctx(host, state, db, settings);
        ctx.synonym_worker = &synonym_worker;
        ctx.ftp_worker = &ftp_worker;
        ctx.translation = gw::net::LoadTranslationServices(ini);
        gleanwrightd::RunAutomation(ctx, settings, ini, host, ticked, false, services, reload_signal, &leases);
    }
    gw::net::CloseFtpConnections();
    try {
        leases.ReleaseAll();
    } catch (const std::exception& failure) {
        // They lapse on their own; the other workers then take the plans.
        host.WriteLog(Pane::Info, std::string("警告：") + failure.what(), Colour::red);
    }
    host.WriteLog(Pane::Info, "stopping", Colour::black);
    return state.OutOfMemory ? kOutOfMemory : kOk;
}

int Run(const std::filesystem::path& folder, const Options& options) {
    const bool once = options.once;
    const std::string& step = options.step;
    const std::string& step_id = options.step_id;
    using namespace gw::engine;
    InstallStopSignals();
    EngineState state;
    gleanwrightd::ConsoleLogOptions log;
    // A step by hand is what one runs to see a rule at work: every pane, unless told otherwise.
    if (options.panes) {
        log.panes = *options.panes;
    } else if (!step.empty()) {
        log.panes = *gleanwrightd::ParsePaneList("all");
    }
    log.pane_text_max = static_cast<std::size_t>(std::max(
        0, gw::store::IniReadInteger(gw::store::IniPath(folder), gleanwrightd::kLogSection,
                                     gleanwrightd::kPaneTextMaxKey, gleanwrightd::kDefaultPaneTextMax)));
    log.colour = isatty(STDOUT_FILENO) == 1;
    log.journal = std::getenv("JOURNAL_STREAM") != nullptr;
    if (options.worker > 0) log.worker = "w" + std::to_string(options.worker);
    gleanwrightd::ConsoleHost host(state, stop_signal, log);
    if (options.worker == 0) host.SetStatusText(kStartingText);
    if (options.jobs > 1 && options.worker == 0) return RunSupervisor(folder, options, host, state);

    StartResult start;
    if (options.worker > 0) {
        if (!gleanwrightd::WorkerMayStart(folder, host)) return kStartFailed;
    } else if (!RunStartChecks(folder, options.database.value_or(""), host, state, start)) {
        return kStartFailed;
    }

    std::string error;
    auto db = gw::store::OpenStore(folder, options.database.value_or(""), error);
    if (!db) {
        host.WriteLog(Pane::Info, "错误：" + error, Colour::red);
        return kStartFailed;
    }
    // Each of N writers may wait behind the other N - 1.
    if (options.jobs > 1) db->SetBusyTimeout(gw::store::kBusyTimeoutMs * options.jobs);
    gw::store::Settings settings;
    if (!gw::store::LoadSettings(*db, settings, error)) {
        host.WriteLog(Pane::Info, "警告：" + error, Colour::red);
    }
    if (options.worker > 0) return RunWorker(folder, options, host, state, *db, settings);
    const auto ini = gw::store::IniPath(folder);
    if (!step.empty()) {
        gw::engine::SynonymWorker synonym_worker;
        gw::net::FtpUploadWorker ftp_worker;
        gw::engine::StepContext ctx(host, state, *db, settings);
        ctx.synonym_worker = &synonym_worker;
        ctx.ftp_worker = &ftp_worker;
        ctx.translation = gw::net::LoadTranslationServices(ini);
        const std::string plan = StepPlan(*db, step, step_id);
        // On a shared PostgreSQL store the plan may be another machine's worker's now: the step
        // holds its lease, renewed each second of the step, and gives it up at the end. On gw.db
        // the folder's lock already keeps every other process out.
        std::optional<PlanLeaseKeeper> leases;
        const gw::store::RecordId plan_id = gw::store::ParseId(plan);
        if (db->Kind() != gw::store::DatabaseKind::sqlite && plan_id && *plan_id > 0) {
            leases.emplace(*db, gw::store::LeaseHolderName(), gw::store::ReadLeaseSeconds(ini));
            try {
                if (const auto refused = HoldLeaseForStepByHand(*leases, *db, *plan_id)) {
                    std::cerr << kProgramName << ": " << *refused << '\n';
                    return kUsage;
                }
            } catch (const std::exception& failure) {
                std::cerr << kProgramName << ": the plan's lease could not be taken: " << failure.what() << '\n';
                return kUsage;
            }
            host.on_second = [&leases, &host, &state] {
                try {
                    if (leases->KeepAlive()) return;
                    host.WriteLog(Pane::Info, "the lease of the plan was lost; the step stops", Colour::red);
                    state.StopFlag = true;
                } catch (const std::exception& failure) {
                    // The lease still runs for a while; the next second tries again.
                    host.WriteLog(Pane::Info, std::string("警告：") + failure.what(), Colour::red);
                }
            };
        }
        const auto release = [&leases, &host] {
            host.on_second = nullptr;
            if (!leases) return;
            try {
                leases->Release();
            } catch (const std::exception& failure) {
                // It lapses on its own; the workers then take the plan.
                host.WriteLog(Pane::Info, std::string("警告：") + failure.what(), Colour::red);
            }
        };
        try {
            const bool completed = RunStep(ctx, step, step_id, plan);
            release();
            if (state.OutOfMemory) return kOutOfMemory;
            return completed ? kOk : kUsage;
        } catch (const std::exception& failure) {
            release();
            ReportStepException(host, state, failure);
            return state.OutOfMemory ? kOutOfMemory : kUsage;
        }
    }
    UpdateServices services{folder, WriteProductKeys(*db, ini, kProgramName, start.productver), {}};
    // Without windows there is nothing to start by hand: every start is automatic.
    std::vector<std::int64_t> ticked = BeginAutomaticStart(ini, settings, state);
    if (options.plans) ticked = *options.plans;
    const std::string plans = ticked.empty() ? std::string("none") : PlanIdsText(ticked).substr(1);
    host.WriteLog(
        Pane::Info,
        std::string(kProgramName) + " " + kProductVersion + " ready in " + folder.string() + "; ticked plans: " + plans,
        Colour::black);
    host.ShowStatus(options.panes.has_value());
    bool store_fault = false;
    bool plan_not_worked = false;
    {
        SynonymWorker synonym_worker;
        gw::net::FtpUploadWorker ftp_worker;
        StepContext ctx(host, state, *db, settings);
        ctx.synonym_worker = &synonym_worker;
        ctx.ftp_worker = &ftp_worker;
        ctx.translation = gw::net::LoadTranslationServices(ini);
        // A shared PostgreSQL store has workers on other machines too: even one worker here works a
        // plan only while it holds its lease.
        std::optional<PlanLeaseKeeper> shared_leases;
        if (db->Kind() != gw::store::DatabaseKind::sqlite) {
            shared_leases.emplace(*db, gw::store::LeaseHolderName(), gw::store::ReadLeaseSeconds(ini));
        }
        const gleanwrightd::RunSummary summary = gleanwrightd::RunAutomation(
            ctx, settings, ini, host, ticked, once, services, reload_signal, shared_leases ? &*shared_leases : nullptr);
        if (shared_leases) {
            try {
                shared_leases->ReleaseAll();
            } catch (const std::exception& failure) {
                // They lapse on their own; the other workers then take the plans.
                host.WriteLog(Pane::Info, std::string("警告：") + failure.what(), Colour::red);
            }
        }
        host.WriteLog(Pane::Info, once ? "summary: " + gleanwrightd::SummaryText(summary) : std::string("stopping"),
                      Colour::black);
        store_fault = summary.store_fault;
        plan_not_worked = summary.plans_not_worked > 0;
        if (once && options.json) std::cout << gleanwrightd::SummaryJson(summary) << std::endl;
    }
    gw::net::CloseFtpConnections();
    SaveClosingState(*db, ini, settings, ticked, state);
    host.WriteLog(Pane::Info, "peak memory: " + std::to_string(PeakMemoryMiB()) + " MiB", Colour::grey);
    db.reset();
    if (state.OutOfMemory) return kOutOfMemory;
    if (services.restart.requested && std::getenv("INVOCATION_ID")) return kRestartBySystemd;
    StartRequestedRestart(services);
    if (store_fault) return kStoreFault;
    return plan_not_worked ? kPlanNotWorked : kOk;
}

}  // namespace

int main(int argc, char** argv) {
    gw::platform::KeepLargeBlocksInHeap();
    const auto options = ParseOptions(argc, argv);
    if (!options) return kUsage;
    if (options->help) {
        std::cout << kHelp;
        return kOk;
    }
    if (options->version) {
        std::cout << kProgramName << ' ' << gw::engine::kProductVersion << '\n';
        return kOk;
    }
    std::string error;
    const auto folder = gw::platform::ResolveProgramFolder(options->folder, error);
    if (!folder) {
        std::cerr << kProgramName << ": " << error << '\n';
        return kStartFailed;
    }
    // An address that is not a PostgreSQL address is refused before anything else is done.
    std::string store_url;
    if (!gw::store::ChosenStoreUrl(*folder, options->database.value_or(""), store_url, error)) {
        std::cerr << kProgramName << ": " << error << '\n';
        return kStartFailed;
    }
    if (options->status) {
        return gleanwrightd::PrintPlanStatus(*folder, options->database.value_or(""), options->plans, options->json,
                                             std::cout)
                   ? kOk
                   : kStartFailed;
    }
    return Run(*folder, *options);
}
