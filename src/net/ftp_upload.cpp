#include "net/ftp_upload.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "net/download.h"
#include "rules/text.h"

namespace gw::net {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStep = std::chrono::milliseconds(5);

// Shows what the worker handed over; the bar runs 0-100 over the size of the current transfer.
void Drain(const FtpUploadContext& ctx) {
    static thread_local long long maximum = 0;
    for (const FtpWorkerEvent& e : ctx.worker.TakeEvents()) {
        switch (e.kind) {
            case FtpWorkerEvent::Log:
                if (ctx.log) ctx.log(e.text, e.colour);
                break;
            case FtpWorkerEvent::Status:
                if (ctx.control.status) ctx.control.status(e.text);
                break;
            case FtpWorkerEvent::ProgressMax:
                maximum = e.value;
                if (ctx.progress_max) ctx.progress_max(e.value);
                break;
            case FtpWorkerEvent::Progress:
                if (ctx.control.progress)
                    ctx.control.progress(maximum > 0 ? static_cast<int>(std::min<long long>(e.value, maximum) * 100 / maximum) : 0);
                break;
        }
    }
}

void PumpOnce(const FtpUploadContext& ctx) {
    Drain(ctx);
    if (ctx.control.pump) ctx.control.pump();
}

void WaitPumping(const FtpUploadContext& ctx, std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    do {
        PumpOnce(ctx);
        std::this_thread::sleep_for(kStep);
    } while (Clock::now() < until);
}

void Log(const FtpUploadContext& ctx, const std::string& text, LogColour colour) {
    if (ctx.log) ctx.log(text, colour);
}

int Number(const std::string& text, std::size_t at, std::size_t length) {
    if (text.size() < at + length) return 0;
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::string TrimmedLines(const std::string& list) { return rules::TrimBlanks(list); }

std::size_t LineCount(const std::string& list) {
    const std::string t = TrimmedLines(list);
    if (t.empty()) return 0;
    std::size_t count = 1;
    for (const char c : t) count += c == '\n';
    return count;
}

std::string WithoutLastLine(const std::string& list) {
    std::string t = TrimmedLines(list);
    const auto cut = t.rfind('\n');
    if (cut == std::string::npos) return {};
    t.erase(cut);
    return rules::TrimBlanks(t);
}

}  // namespace

std::string FtpRemoteFolder(const std::string& pathfile, int ymupdir, const std::string& posttime) {
    std::string folder = rules::ReplaceAllText(pathfile, "\\", "/");
    if (!folder.ends_with('/')) folder += '/';
    if (!folder.starts_with('/')) folder.insert(folder.begin(), '/');
    const int year = Number(posttime, 0, 4), month = Number(posttime, 5, 2), day = Number(posttime, 8, 2);
    char sub[32] = {};
    switch (ymupdir) {
        case 1: std::snprintf(sub, sizeof sub, "%04d%02d/", year, month); break;
        case 2: std::snprintf(sub, sizeof sub, "%04d%02d/%02d/", year, month, day); break;
        case 3: std::snprintf(sub, sizeof sub, "%04d/%02d/%02d/", year, month, day); break;
        case 4: std::snprintf(sub, sizeof sub, "%04d/%02d%02d/", year, month, day); break;
        default: break;
    }
    if (ymupdir > 0) folder += sub;
    return folder;
}

bool IsValidFtpFolder(const std::string& folder) {
    if (folder == "/") return true;
    if (folder.size() < 3 || folder.front() != '/' || folder.back() != '/') return false;
    bool empty_segment = false;
    for (std::size_t i = 1; i < folder.size(); ++i) {
        const char c = folder[i];
        if (c == '/') {
            if (folder[i - 1] == '/') empty_segment = true;
        } else if (c == '\\' || c == ':' || c == '"' || c == '<' || c == '>' || c == '|') {
            return false;
        }
    }
    return !empty_segment;
}

bool RunFtpUpload(const FtpUploadContext& ctx, const store::TRDataFile& article, const store::TRDataPlan& plan) {
    const store::TRDataPost& post = article.post;
    if (!article.cj.down || !post.FTP || rules::TrimBlanks(article.file_list).empty()) return true;
    Log(ctx, "状态：FTP上传开始", LogColour::black);
    TransferControl& control = ctx.control;
    ResetIdle(control);
    Store(control.net_busy, true);
    Store(control.timed_out, false);
    const auto finish = [&](bool result) {
        Drain(ctx);
        ResetIdle(control);
        Store(control.net_busy, false);
        Store(control.timed_out, false);
        return plan.forcepost || result;
    };
    if (IsSet(control.stop)) return finish(true);

    const std::string folder = FtpRemoteFolder(post.pathfile, post.ymupdir, article.posttime);
    if (!IsValidFtpFolder(folder)) {
        Log(ctx, "错误：FTP附件目录参数错误，请检查设置", LogColour::red);
        return finish(false);
    }

    TFtpthread& worker = ctx.worker;
    worker.idle_seconds = control.idle_seconds;
    worker.stop = control.stop;
    TRDataFTP& job = worker.Job();
    const int attempts = ctx.settings.attempts;
    job.delay = post.ftpdelay;
    job.file_list = rules::TrimBlanks(rules::ReplaceAllText(article.file_list, ",", "\r\n"));
    job.attempts = attempts;
    job.attempts_left = attempts;
    FtpPassiveFlag() = post.FTPpasv != 0;

    FtpJobSettings settings;
    settings.host = post.FTPserver;
    settings.port = post.FTPport;
    settings.user = post.FTPuser;
    settings.password = post.FTPpsw;
    settings.remote_folder = folder;
    settings.local_folder = article.local_folder;
    settings.forcepost = plan.forcepost;
    settings.delete_after = plan.deldownfile;
    settings.read_timeout_ms = ctx.settings.readtimeout * 1000;
    settings.proxy_kind = post.ftpisproxy;
    settings.proxy_host = post.ftpproxyurl;
    settings.proxy_port = post.ftpproxyport;
    settings.proxy_user = post.ftpproxyuser;
    settings.proxy_password = post.ftpproxypwd;

    bool result = false;
    for (;;) {
        if (IsSet(control.stop)) {
            result = false;
            break;
        }
        if (job.delay > 0)
            WaitPumping(ctx, std::chrono::seconds(job.delay));
        else
            PumpOnce(ctx);
        settings.passive = FtpPassiveFlag().load();
        worker.SetJob(settings);
        job.result = false;
        worker.Start();
        bool stopped = false;
        bool this_try = false;
        bool cancelled = false;
        while (!worker.Idle()) {
            WaitPumping(ctx, kStep);
            const bool stalled = control.idle_seconds && control.idle_seconds->load() > ctx.settings.readtimeout;
            if (stalled || IsSet(control.stop)) {
                worker.Cancel();
                while (!worker.Idle()) WaitPumping(ctx, kStep);
                worker.TakeEvents();  // a cancelled run has nothing more to show
                stopped = IsSet(control.stop);
                Log(ctx, stopped ? "状态：运行中止" : "状态：FTP连接超时", stopped ? LogColour::red : LogColour::blue);
                cancelled = true;
                break;
            }
        }
        Drain(ctx);
        if (!cancelled) this_try = job.result;
        result = this_try;
        if (stopped) break;
        if (this_try || job.attempts_left <= 0) {
            if (job.attempts_left <= 0 && LineCount(job.file_list) > 1) {
                // The file that failed every try gives way to the others.
                job.file_list = WithoutLastLine(job.file_list);
                job.attempts_left = attempts;
            }
        } else if (post.FTPpasv == 2) {
            const bool passive = !FtpPassiveFlag().load();
            FtpPassiveFlag() = passive;
            Log(ctx,
                passive ? "状态：FTP尝试更换连接模式为PASV重新上传附件" : "状态：FTP尝试更换连接模式为PORT重新上传附件",
                LogColour::green);
        }
        ResetIdle(control);
        if (this_try || job.attempts_left <= 0) break;
    }
    return finish(result);
}

}  // namespace gw::net
