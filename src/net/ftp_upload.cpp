/*
 * Drives the FTP upload worker from the engine thread. RunFtpUpload returns at once when there is
 * nothing to upload; otherwise UploadRun builds and checks the remote folder, hands the worker its
 * job and connection settings, and loops tries. Each try starts the worker, drains its events and
 * pumps the caller every 5 ms, and cancels the worker when it stalls past the read timeout or a
 * stop is set. Between tries the data-connection mode may flip in the shared FtpSessions, and a
 * file that used up its budget is dropped. The TransferControl busy, idle and timeout state is set
 * at the start and cleared at the end.
 */
#include "net/ftp_upload.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "net/ftp_sessions.h"
#include "rules/text.h"

namespace gw::net {
namespace {

using Clock = std::chrono::steady_clock;
// One polling step: the wait loops pump the caller and sleep this long per pass.
constexpr auto kStep = std::chrono::milliseconds(5);

void Log(const FtpUploadContext& ctx, const std::string& text, LogColour colour) {
    if (ctx.log) ctx.log(text, colour);
}

// Returns 0 for text that is too short or for any non-digit, so a malformed posttime gives a zero
// year, month or day instead of failing.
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

// Counts LF bytes after trimming, so "a\r\nb" gives 2 and blank text gives 0.
std::size_t LineCount(const std::string& list) {
    const std::string t = TrimmedLines(list);
    if (t.empty()) return 0;
    std::size_t count = 1;
    for (const char c : t) count += c == '\n';
    return count;
}

// A single-line list becomes empty; otherwise everything from the last LF on is removed and the
// rest retrimmed.
std::string WithoutLastLine(const std::string& list) {
    std::string t = TrimmedLines(list);
    const auto cut = t.rfind('\n');
    if (cut == std::string::npos) return {};
    t.erase(cut);
    return rules::TrimBlanks(t);
}

}  // namespace

std::string FtpRemoteFolder(const std::string& pathfile, int ymupdir, const std::string& posttime) {
    // Backslashes become slashes and both ends get a slash, so "up\\img" becomes "/up/img/".
    std::string folder = rules::ReplaceAllText(pathfile, "\\", "/");
    if (!folder.ends_with('/')) folder += '/';
    if (!folder.starts_with('/')) folder.insert(folder.begin(), '/');
    // The fixed offsets match a "yyyy-mm-dd" prefix; with ymupdir 3, year 1, month 2 and day 3 the
    // sub-folder is "0001/02/03/".
    const int year = Number(posttime, 0, 4), month = Number(posttime, 5, 2), day = Number(posttime, 8, 2);
    char sub[32] = {};
    switch (ymupdir) {
        case 1: std::snprintf(sub, sizeof sub, "%04d%02d/", year, month); break;
        case 2: std::snprintf(sub, sizeof sub, "%04d%02d/%02d/", year, month, day); break;
        case 3: std::snprintf(sub, sizeof sub, "%04d/%02d/%02d/", year, month, day); break;
        case 4: std::snprintf(sub, sizeof sub, "%04d/%02d%02d/", year, month, day); break;
        default: break;
    }
    // A positive ymupdir outside 1-4 leaves sub empty, so nothing is appended.
    if (ymupdir > 0) folder += sub;
    return folder;
}

bool IsValidFtpFolder(const std::string& folder) {
    if (folder == "/") return true;
    // Apart from "/", a folder needs at least three characters and a slash at each end, so "//"
    // fails here.
    if (folder.size() < 3 || folder.front() != '/' || folder.back() != '/') return false;
    bool empty_segment = false;
    for (std::size_t i = 1; i < folder.size(); ++i) {
        const char c = folder[i];
        if (c == '/') {
            // A slash right after a slash marks an empty segment, as in "/a//b/", which fails once
            // the scan ends.
            if (folder[i - 1] == '/') empty_segment = true;
        } else if (c == '\\' || c == ':' || c == '"' || c == '<' || c == '>' || c == '|') {
            return false;
        }
    }
    return !empty_segment;
}

namespace {

// One call of RunFtpUpload: the tries of the worker, what it hands over, and the mode of the
// data connection for this server.
class UploadRun {
public:
    // sessions_ binds to the owner's FtpSessions when there is one, else to own_sessions_, which
    // is declared before it and so is constructed first. The server key comes from the publish
    // rule's host and port.
    UploadRun(const FtpUploadContext& ctx, const store::ArticleJob& article, const store::PlanRecord& plan)
        : ctx_(ctx), article_(article), plan_(plan), post_(article.post),
          sessions_(ctx.control.ftp_sessions ? *ctx.control.ftp_sessions : own_sessions_),
          server_(FtpServerKey(post_.FTPserver, std::to_string(post_.FTPport))) {}

    bool Run() {
        Log(ctx_, "状态：FTP上传开始", LogColour::black);
        Begin();
        // Begin runs before this check so that Finish clears the busy flag; a stop before any work
        // returns Finish(true), which counts as success.
        if (IsSet(ctx_.control.stop)) return Finish(true);
        const std::string folder = FtpRemoteFolder(post_.pathfile, post_.ymupdir, article_.posttime);
        if (!IsValidFtpFolder(folder)) {
            Log(ctx_, "错误：FTP附件目录参数错误，请检查设置", LogColour::red);
            return Finish(false);
        }
        PrepareJob(folder);
        return Finish(TryUntilDone());
    }

private:
    void Begin() {
        ResetIdle(ctx_.control);
        Store(ctx_.control.net_busy, true);
        Store(ctx_.control.timed_out, false);
    }

    bool Finish(bool result) {
        Drain();
        ResetIdle(ctx_.control);
        Store(ctx_.control.net_busy, false);
        Store(ctx_.control.timed_out, false);
        // A forced plan turns every outcome into success, but the events are still drained first.
        return plan_.forcepost || result;
    }

    // The file list, the attempts budget and the connection settings the worker gets.
    void PrepareJob(const std::string& folder) {
        FtpUploadWorker& worker = ctx_.worker;
        worker.idle_seconds = ctx_.control.idle_seconds;
        worker.stop = ctx_.control.stop;
        FtpUploadJob& job = worker.Job();
        job.delay = post_.ftpdelay;
        // Commas become CR LF so the worker reads one file per line.
        job.file_list = rules::TrimBlanks(rules::ReplaceAllText(article_.file_list, ",", "\r\n"));
        job.attempts = ctx_.settings.attempts;
        // The budget starts full; the worker takes one from attempts_left at the start of each
        // run.
        job.attempts_left = ctx_.settings.attempts;
        // Any nonzero FTPpasv starts passive; the value 2 also enables switching modes between
        // tries.
        sessions_.SetPassive(server_, post_.FTPpasv != 0);

        settings_.host = post_.FTPserver;
        settings_.port = post_.FTPport;
        settings_.user = post_.FTPuser;
        settings_.password = post_.FTPpsw;
        settings_.remote_folder = folder;
        settings_.local_folder = article_.local_folder;
        settings_.forcepost = plan_.forcepost;
        settings_.delete_after = plan_.deldownfile;
        // Settings hold the read timeout in seconds, the worker in milliseconds.
        settings_.read_timeout_ms = ctx_.settings.readtimeout * 1000;
        settings_.proxy_kind = post_.ftpisproxy;
        settings_.proxy_host = post_.ftpproxyurl;
        settings_.proxy_port = post_.ftpproxyport;
        settings_.proxy_user = post_.ftpproxyuser;
        settings_.proxy_password = post_.ftpproxypwd;
    }

    enum class TryEnd { finished, cancelled, stopped };

    // Tries until a try succeeds, the budget of the last file is spent, or a stop.
    bool TryUntilDone() {
        FtpUploadJob& job = ctx_.worker.Job();
        for (;;) {
            if (IsSet(ctx_.control.stop)) return false;
            // The delay applies before every try, the first included; without one the caller is
            // pumped once.
            if (job.delay > 0)
                WaitPumping(std::chrono::seconds(job.delay));
            else
                PumpOnce();
            const TryEnd end = OneTry();
            Drain();
            // A try counts only when the worker ran to its end and set result; a cancelled
            // (stalled) try with budget left loops again.
            const bool this_try = end == TryEnd::finished && job.result;
            if (end == TryEnd::stopped) return false;
            if (this_try || job.attempts_left <= 0) {
                GiveUpLastFileIfSpent(job);
                ResetIdle(ctx_.control);
                return this_try;
            }
            // Only mode 2 flips the mode; the flipped mode is read by the next OneTry.
            if (post_.FTPpasv == 2) SwitchMode();
            ResetIdle(ctx_.control);
        }
    }

    // Starts the worker once and waits for it, cancelling it when stalled or stopped.
    TryEnd OneTry() {
        FtpUploadWorker& worker = ctx_.worker;
        // The mode is read fresh on every try, so a flip made by SwitchMode takes effect on the
        // next start.
        settings_.passive = sessions_.Passive(server_);
        worker.SetJob(settings_);
        // result is cleared before the start so a true left over from an earlier run is never
        // read.
        worker.Job().result = false;
        worker.Start();
        while (!worker.Idle()) {
            WaitPumping(kStep);
            const auto* idle = ctx_.control.idle_seconds;
            // idle_seconds is reset by the worker whenever bytes move, so exceeding readtimeout
            // means no progress for that long.
            const bool stalled = idle && idle->load() > ctx_.settings.readtimeout;
            if (!stalled && !IsSet(ctx_.control.stop)) continue;
            worker.Cancel();
            while (!worker.Idle()) WaitPumping(kStep);
            worker.TakeEvents();  // a cancelled run has nothing more to show
            const bool stopped = IsSet(ctx_.control.stop);
            Log(ctx_, stopped ? "状态：运行中止" : "状态：FTP连接超时", stopped ? LogColour::red : LogColour::blue);
            return stopped ? TryEnd::stopped : TryEnd::cancelled;
        }
        return TryEnd::finished;
    }

    // The file that failed every try gives way to the others.
    void GiveUpLastFileIfSpent(FtpUploadJob& job) const {
        // Acts only when the budget is spent and more than one line is left. The worker goes
        // through lines from the last one backwards, so the last line is the file that kept
        // failing; removing it and refilling the budget lets the others go on.
        if (job.attempts_left > 0 || LineCount(job.file_list) <= 1) return;
        job.file_list = WithoutLastLine(job.file_list);
        job.attempts_left = ctx_.settings.attempts;
    }

    void SwitchMode() {
        const bool passive = sessions_.FlipPassive(server_);
        Log(ctx_, passive ? "状态：FTP尝试更换连接模式为PASV重新上传附件" : "状态：FTP尝试更换连接模式为PORT重新上传附件",
            LogColour::green);
    }

    // Shows what the worker handed over; the bar runs 0-100 over the size of the current transfer.
    void Drain() {
        for (const FtpWorkerEvent& e : ctx_.worker.TakeEvents()) {
            switch (e.kind) {
                case FtpWorkerEvent::Log: Log(ctx_, e.text, e.colour); break;
                case FtpWorkerEvent::Status:
                    if (ctx_.control.status) ctx_.control.status(e.text);
                    break;
                case FtpWorkerEvent::ProgressMax:
                    maximum_ = e.value;
                    if (ctx_.progress_max) ctx_.progress_max(e.value);
                    break;
                case FtpWorkerEvent::Progress:
                    if (ctx_.control.progress) ctx_.control.progress(Percent(e.value));
                    break;
            }
        }
    }

    int Percent(long long value) const {
        // The value is clamped to the maximum: with a maximum of 200, a value of 50 gives 25 and
        // 300 gives 100; a zero maximum gives 0.
        return maximum_ > 0 ? static_cast<int>(std::min(value, maximum_) * 100 / maximum_) : 0;
    }

    void PumpOnce() {
        Drain();
        if (ctx_.control.pump) ctx_.control.pump();
    }

    void WaitPumping(std::chrono::milliseconds span) {
        const auto until = Clock::now() + span;
        // The do-while pumps at least once even for a zero span, and each pass sleeps one step.
        do {
            PumpOnce();
            std::this_thread::sleep_for(kStep);
        } while (Clock::now() < until);
    }

    const FtpUploadContext& ctx_;
    const store::ArticleJob& article_;
    const store::PlanRecord& plan_;
    const store::PublishRule& post_;
    FtpSessions own_sessions_;  // used when the owner of the transfers keeps none
    FtpSessions& sessions_;
    const std::string server_;
    FtpJobSettings settings_;
    long long maximum_ = 0;  // byte count of the transfer the progress bar follows
};

}  // namespace

bool RunFtpUpload(const FtpUploadContext& ctx, const store::ArticleJob& article, const store::PlanRecord& plan) {
    // Nothing is uploaded, and the result is true, when the article did not download, the publish
    // rule has FTP off, or the file list is blank.
    if (!article.cj.down || !article.post.FTP || rules::TrimBlanks(article.file_list).empty()) return true;
    return UploadRun(ctx, article, plan).Run();
}

}  // namespace gw::net
