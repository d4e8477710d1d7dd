/*
 * Runs one update of a program folder. UpdateSession::State reads the channel, the installed
 * version and the update base from the folder's ini file. It then fetches that channel's list
 * through a client held to trusted update addresses, checks the list's signature when a public key
 * is configured, and parses it into entries and files. Check must run before Install, since
 * Install uses the list and the main-program path that Check stores; StartMainProgram then
 * relaunches the main program if it is not already running. Every message, status, log line, file
 * count, progress report and the stop flag pass through the caller's hooks, and RunUpdate chains
 * the three steps for a run without a window.
 */
#include "updater/update_run.h"

#include <chrono>
#include <thread>

#include "net/download.h"
#include "net/fetch.h"
#include "net/update_manifest.h"
#include "platform/process_spawn.h"
#include "platform/process_watch.h"
#include "rules/text.h"
#include "store/ini_file.h"
#include "store/limit_settings.h"
#include "store/settings.h"
#include "updater/list_signature.h"
#include "updater/update_install.h"
#include "updater/update_list.h"

namespace gw::updater {

namespace fs = std::filesystem;

namespace {

// Each fetch is tried up to this many times; a failed transfer and a non-200 answer each count as
// one try.
constexpr int kFetchTries = 3;
constexpr int kTimeoutSeconds = 120;
// Milliseconds handed to platform::TerminateProgram when the main program is ended without asking
// the user.
constexpr int kCloseGraceMs = 10000;
constexpr int kAskWaitSteps = 50;  // 5 s in steps of 100 ms
constexpr const char* kListName = "list.xml";

// The fixed client values of gwrs: no User-Agent, no proxy, a 120-second time-out, and only the
// update server's own kind of addresses, also after a redirection.
struct UpdaterNet {
    // The limit settings loaded from the ini file supply the CA file that every transfer of this
    // client uses.
    explicit UpdaterNet(const fs::path& ini) {
        settings.userAgent.clear();
        settings.isproxy = 0;
        settings.readtimeout = kTimeoutSeconds;
        settings.limits = store::LoadLimitSettings(ini);
        control.ca_file = settings.limits.ca_file;
        // Redirections are judged by the same test that Check applies to the list address, so the
        // list, the signature and the downloads all share it.
        control.redirect_allowed = net::IsTrustedUpdateAddress;
    }
    store::Settings settings;
    net::TransferControl control;
};

// Returns the body of the first try that both succeeds and answers 200, or nullopt after three
// tries. A fresh copy of the address and an empty body are made for each try, so no try starts
// from what an earlier one left in them.
std::optional<std::string> Fetch(UpdaterNet& client, const std::string& address) {
    const net::RequestSwitches switches{.cachecontrol = false, .Compresspage = true, .isurlencode = true};
    for (int attempt = 0; attempt < kFetchTries; ++attempt) {
        std::string where = address;
        std::string body;
        int status = 0;
        if (net::FetchPage({client.settings, client.control}, where, "", "", switches, body, &status) && status == 200)
            return body;
    }
    return std::nullopt;
}

// The list's address: base + channel + "/list.xml", base taken as a folder.
std::string ListAddress(const std::string& base, const std::string& channel) {
    std::string folder = base;
    // Example: base "x/gw" and channel "std" give "x/gw/std/list.xml"; a base already ending in
    // '/' gets no second slash. An empty base gives "std/list.xml", which Check rejects because
    // base is empty.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + channel + "/" + kListName;
}

}  // namespace

// client is built from ini in the initializer list, so ini must stay declared before client, as
// the member order below keeps it. The window's stop flag, pump and progress hooks are copied into
// the transfer control, so every fetch and download can be cancelled and reports its progress.
struct UpdateSession::State {
    State(const UpdaterCommand& c, const fs::path& f, const UpdateRunHooks& h)
        : command(c), folder(f), ini(store::IniPath(f)), hooks(h), client(ini) {
        client.control.stop = h.stop;
        client.control.pump = h.pump;
        client.control.progress = h.progress;
    }

    // Message and Status both return false, so a failure can be reported and returned in one
    // expression, as in Failed(Message(...)) or return Status(...).
    bool Message(const std::string& text) {
        if (hooks.message) hooks.message(text);
        return false;
    }
    bool Status(const std::string& text) {
        if (hooks.status) hooks.status(text);
        return false;
    }
    void Log(const std::string& line) {
        if (hooks.log) hooks.log(line);
    }

    CheckResult Check() {
        // The list is reset first, so a failed check leaves no entries from an earlier call for
        // Install or total() to use.
        list = {};
        const std::string channel =
            command.channel.empty() ? store::IniReadString(ini, "product", "type", "") : command.channel;
        const std::string installed = rules::TrimBlanks(store::IniReadString(ini, "product", "ver", ""));
        if (channel.empty() || installed.empty()) return Failed(Message("获取版本信息失败"));
        if (command.mode == ByHandMode) {
            const std::string softname = store::IniReadString(ini, "product", "softname", "");
            // A softname that is empty or contains '/' is refused, so the program restarted later
            // always lies directly inside folder.
            if (softname.empty() || softname.find('/') != std::string::npos) {
                Message("获取程序信息失败");
                return Failed(Status("无法启动更新"));
            }
            main_program = folder / softname;
        } else {
            main_program = command.main_program;
        }

        const std::string base = rules::TrimBlanks(store::IniReadString(ini, "update", "base", ""));
        const std::string address = ListAddress(base, channel);
        // The assembled list address must pass the trusted-address test before any request is
        // made.
        if (base.empty() || !net::IsTrustedUpdateAddress(address)) return Failed(Message("获取更新信息失败"));
        const auto text = Fetch(client, address);
        if (!text) return Failed(Message("获取更新信息失败"));

        // Nothing is installed from a list the configured key has not signed.
        std::string key_error;
        // An error text stops the check. No key and no error means no key is configured: the list
        // is still read and shown, but Check ends with NotInstallable.
        const auto key = ConfiguredPublicKey(folder, key_error);
        if (!key_error.empty()) return Failed(Message("更新失败：" + key_error));
        if (key) {
            // The signature is fetched from the list address plus kSignatureSuffix, trimmed and
            // verified against the exact list text before that text is parsed.
            const auto signature = Fetch(client, address + kSignatureSuffix);
            if (!signature || !VerifyListSignature(*text, rules::TrimBlanks(*signature), *key))
                return Failed(Message("更新列表的签名无效，不安装更新"));
        }

        list = ReadUpdateList(*text, installed);
        switch (list.status) {
            case ListStatus::NoneNewer:
                // No newer version is not a failure, so this case reports through the hook
                // directly and returns its own result.
                if (hooks.message) hooks.message("无可用更新");
                return CheckResult::NoneNewer;
            case ListStatus::Empty:
                return Failed(Message("获取更新信息无可用数据"));
            case ListStatus::Invalid:
                return Failed(Message("获取更新信息无效"));
            case ListStatus::Unreadable:
                // Only this case writes to the log as well as showing the list's own error text.
                Message("警告：" + list.error);
                Log("执行更新失败");
                return CheckResult::Failed;
            case ListStatus::BadFile:
                return Failed(Message("解析更新信息失败"));
            case ListStatus::Newer:
                break;
        }
        // The message is cleared before the entries of the newer versions are written to the log.
        if (hooks.message) hooks.message("");
        for (const UpdateEntry& entry : list.entries) {
            Log(entry.title);
            Log("日期：" + entry.date);
            Log(entry.log);
        }
        // The file count starts at 0 of the list's total before any install begins.
        if (hooks.files) hooks.files(0, list.total);
        if (!key) {
            Status("未配置升级公钥（Gleanwright.ini [update] public_key），更新不会安装");
            return CheckResult::NotInstallable;
        }
        return CheckResult::Ready;
    }

    // InstallFiles drives the install through callbacks that lead back into this State and returns
    // an empty string on success. The version is written only when list.highest is above 0; if
    // that write fails, the install fails even though the files are already in place.
    bool Install() {
        InstallRequest request;
        request.folder = folder;
        request.main_program = main_program;
        request.log = [this](const std::string& line) { Log(line); };
        request.download = [this](const UpdateFile& file, const fs::path& into, const std::string& name) {
            return Download(file, into, name);
        };
        request.stop_main_program = [this] { return StopMainProgram(); };
        int done = 0;
        // done lives only during the InstallFiles call. Each received file raises it by one: with
        // 3 files the hook sees (1,3), (2,3) and then (3,3).
        request.received = [this, &done] {
            if (hooks.files) hooks.files(++done, list.total);
        };
        const std::string failed = InstallFiles(list.files, request);
        if (!failed.empty()) return Status(failed);
        if (list.highest > 0 && !store::IniWriteString(ini, "product", "ver", std::to_string(list.highest)))
            return Status("更新失败");
        return true;
    }

    // The argument is ignored; it exists only so a Message or Status call can be wrapped in the
    // same return.
    static CheckResult Failed(bool) { return CheckResult::Failed; }

    std::optional<fs::path> Download(const UpdateFile& file, const fs::path& into, const std::string& name) {
        const net::DownloadContext download{client.settings, client.control,
                                            [this](const std::string& text, net::LogColour) { Log(text); }, {}};
        std::string address = file.address;
        std::string received_name = name;
        net::HttpDownloadOptions options;
        options.switches = {.cachecontrol = false, .Compresspage = true, .isurlencode = true};
        // The path returned is built from received_name as it stands after the call; any outcome
        // other than HttpDownloaded gives nullopt.
        if (net::HttpDownload(download, address, "", into, received_name, net::NameKeep, options) != net::HttpDownloaded)
            return std::nullopt;
        return into / received_name;
    }

    // Without a window to ask in, a main program that must not run is ended (mode 1, and the
    // headless form of mode 2); it is started again afterwards.
    bool StopMainProgram() {
        // Without a process id or a program path nothing can be watched, so the user is only
        // reminded in the log and the install goes on.
        if (command.process_id <= 0 || main_program.empty()) {
            Log("请确认已关闭GW主程序");
            return true;
        }
        const auto pid = static_cast<pid_t>(command.process_id);
        // Mode 1 and the headless form end the program, and the install then depends on
        // TerminateProgram's result.
        if (command.mode == AutoUpdateMode || !hooks.ask_close_main)
            return platform::TerminateProgram(pid, main_program, kCloseGraceMs);
        // The user is asked again for as long as the process still runs the program; a refusal
        // cancels the install. After each confirmation the loop waits up to 50 steps of 100 ms,
        // pumping the window.
        while (platform::ProcessRunsProgram(pid, main_program)) {
            if (!hooks.ask_close_main()) return false;
            // The user said it is closed: give it a few seconds to end.
            for (int i = 0; i < kAskWaitSteps && platform::ProcessRunsProgram(pid, main_program); ++i) {
                if (hooks.pump) hooks.pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        return true;
    }

    void StartMainProgram() {
        if (main_program.empty()) return;
        // If the original process still runs the main program, no second copy is started. A failed
        // spawn is only logged.
        if (command.process_id > 0 && platform::ProcessRunsProgram(static_cast<pid_t>(command.process_id), main_program))
            return;
        if (!platform::SpawnDetached(main_program, RestartArguments(command)))
            Log("gwrs: cannot start " + main_program.string());
    }

    UpdaterCommand command;
    fs::path folder;
    fs::path ini;
    UpdateRunHooks hooks;
    UpdaterNet client;
    // Set by Check: taken from the ini softname in ByHandMode, otherwise from the command. When it
    // is empty, stopping and restarting the program are skipped.
    fs::path main_program;
    // Filled by Check and read by Install and total().
    UpdateList list;
};

UpdateSession::UpdateSession(const UpdaterCommand& command, const fs::path& folder, const UpdateRunHooks& hooks)
    : state_(std::make_unique<State>(command, folder, hooks)) {}
UpdateSession::~UpdateSession() = default;
CheckResult UpdateSession::Check() { return state_->Check(); }
bool UpdateSession::Install() { return state_->Install(); }
void UpdateSession::StartMainProgram() { state_->StartMainProgram(); }
// Reports the total of the list as the last Check left it.
int UpdateSession::total() const { return state_->list.total; }

bool RunUpdate(const UpdaterCommand& command, const fs::path& folder, const UpdateRunHooks& hooks) {
    UpdateSession session(command, folder, hooks);
    switch (session.Check()) {
        case CheckResult::NoneNewer:
            return true;
        case CheckResult::Failed:
        // A list that no configured key can vouch for is treated like a failure here, since
        // nothing can be installed from it.
        case CheckResult::NotInstallable:
            return false;
        case CheckResult::Ready:
            break;
    }
    if (!session.Install()) return false;
    if (hooks.status) hooks.status("更新完成");
    // In ByHandMode the main program is not restarted.
    if (command.mode != ByHandMode) session.StartMainProgram();
    return true;
}

}  // namespace gw::updater
