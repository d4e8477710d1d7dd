#include "updater/update_run.h"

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

constexpr int kFetchTries = 3;
constexpr int kTimeoutSeconds = 120;
constexpr int kCloseGraceMs = 10000;
constexpr const char* kListName = "list.xml";

// The fixed client values of gwrs: no User-Agent, no proxy, a 120-second time-out, and only the
// update server's own kind of addresses, also after a redirection.
struct UpdaterNet {
    explicit UpdaterNet(const fs::path& ini) {
        settings.userAgent.clear();
        settings.isproxy = 0;
        settings.readtimeout = kTimeoutSeconds;
        settings.limits = store::LoadLimitSettings(ini);
        control.ca_file = settings.limits.ca_file;
        control.redirect_allowed = net::IsTrustedUpdateAddress;
    }
    store::Settings settings;
    net::TransferControl control;
};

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
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + channel + "/" + kListName;
}

class Run {
public:
    Run(const UpdaterCommand& command, const fs::path& folder, const UpdateRunHooks& hooks)
        : command_(command), folder_(folder), ini_(store::IniPath(folder)), hooks_(hooks), client_(ini_) {}

    bool Go() {
        const std::string channel =
            command_.channel.empty() ? store::IniReadString(ini_, "product", "type", "") : command_.channel;
        const std::string installed = rules::TrimBlanks(store::IniReadString(ini_, "product", "ver", ""));
        if (channel.empty() || installed.empty()) return Status("获取版本信息失败");
        if (command_.mode == ByHandMode) {
            const std::string softname = store::IniReadString(ini_, "product", "softname", "");
            if (softname.empty() || softname.find('/') != std::string::npos) return Status("获取程序信息失败");
            main_program_ = folder_ / softname;
        } else {
            main_program_ = command_.main_program;
        }

        const std::string base = rules::TrimBlanks(store::IniReadString(ini_, "update", "base", ""));
        const std::string address = ListAddress(base, channel);
        if (base.empty() || !net::IsTrustedUpdateAddress(address)) return Status("获取更新信息失败");
        const auto text = Fetch(client_, address);
        if (!text) return Status("获取更新信息失败");

        // Nothing is installed from a list the configured key has not signed.
        std::string key_error;
        const auto key = ConfiguredPublicKey(folder_, key_error);
        if (!key_error.empty()) return Status("更新失败：" + key_error);
        if (key) {
            const auto signature = Fetch(client_, address + kSignatureSuffix);
            if (!signature || !VerifyListSignature(*text, rules::TrimBlanks(*signature), *key))
                return Status("更新列表的签名无效，不安装更新");
        }

        const UpdateList list = ReadUpdateList(*text, installed);
        switch (list.status) {
            case ListStatus::NoneNewer:
                hooks_.log("无可用更新");
                return true;
            case ListStatus::Empty:
                return Status("获取更新信息无可用数据");
            case ListStatus::Invalid:
                return Status("获取更新信息无效");
            case ListStatus::Unreadable:
                hooks_.log("警告：" + list.error);
                return Status("执行更新失败");
            case ListStatus::BadFile:
                return Status("解析更新信息失败");
            case ListStatus::Newer:
                break;
        }
        for (const UpdateEntry& entry : list.entries) {
            hooks_.log(entry.title);
            hooks_.log("日期：" + entry.date);
            hooks_.log(entry.log);
        }
        if (!key) return Status("未配置升级公钥（Gleanwright.ini [update] public_key），更新不会安装");

        InstallRequest request;
        request.folder = folder_;
        request.main_program = main_program_;
        request.log = hooks_.log;
        request.download = [this](const UpdateFile& file, const fs::path& into, const std::string& name) {
            return Download(file, into, name);
        };
        request.stop_main_program = [this] { return StopMainProgram(); };
        const std::string failed = InstallFiles(list.files, request);
        if (!failed.empty()) return Status(failed);
        if (list.highest > 0 && !store::IniWriteString(ini_, "product", "ver", std::to_string(list.highest)))
            return Status("更新失败");
        hooks_.status("更新完成");
        StartMainProgram();
        return true;
    }

private:
    bool Status(const std::string& message) {
        hooks_.status(message);
        return false;
    }

    std::optional<fs::path> Download(const UpdateFile& file, const fs::path& into, const std::string& name) {
        const net::DownloadContext download{client_.settings, client_.control,
                                            [this](const std::string& text, net::LogColour) { hooks_.log(text); }, {}};
        std::string address = file.address;
        std::string received_name = name;
        net::HttpDownloadOptions options;
        options.switches = {.cachecontrol = false, .Compresspage = true, .isurlencode = true};
        if (net::HttpDownload(download, address, "", into, received_name, net::NameKeep, options) != net::HttpDownloaded)
            return std::nullopt;
        return into / received_name;
    }

    // Without a window there is nobody to ask: a main program that must not run is ended.
    bool StopMainProgram() {
        if (command_.process_id <= 0 || main_program_.empty()) {
            hooks_.log("请确认已关闭GW主程序");
            return true;
        }
        return platform::TerminateProgram(static_cast<pid_t>(command_.process_id), main_program_, kCloseGraceMs);
    }

    void StartMainProgram() {
        if (command_.mode == ByHandMode || main_program_.empty()) return;
        if (command_.process_id > 0 &&
            platform::ProcessRunsProgram(static_cast<pid_t>(command_.process_id), main_program_))
            return;
        if (!platform::SpawnDetached(main_program_, RestartArguments(command_)))
            hooks_.log("gwrs: cannot start " + main_program_.string());
    }

    const UpdaterCommand& command_;
    fs::path folder_;
    fs::path ini_;
    const UpdateRunHooks& hooks_;
    UpdaterNet client_;
    fs::path main_program_;
};

}  // namespace

bool RunUpdate(const UpdaterCommand& command, const fs::path& folder, const UpdateRunHooks& hooks) {
    return Run(command, folder, hooks).Go();
}

}  // namespace gw::updater
