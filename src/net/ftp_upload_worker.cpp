/*
 * Runs FTP uploads on a thread of its own with one curl easy handle, kept in Client so that its
 * connection survives between runs. Loop sleeps on wake_ until Start, then Run splits the file
 * list, logs in, enters or creates each remote folder level and uploads the lines from last to
 * first. A smaller remote file is resumed by appending in pieces; a file of equal size is skipped.
 * Outcomes go back through job_ (remaining list, attempts left, result) and through events that
 * the driver collects with TakeEvents. Cancel and terminate_ set under mutex_ end a run, and
 * progress callbacks abort a transfer in flight.
 */
#include "net/ftp_upload_worker.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "net/curl_options.h"
#include "net/download.h"
#include "net/download_naming.h"
#include "rules/text.h"

namespace gw::net {
namespace {

namespace fs = std::filesystem;

// 512 MiB per appended piece: resuming a 1000 MiB file from 100 MiB sends 512 MiB at offset 100
// MiB, then 388 MiB at 612 MiB.
constexpr long long kAppendPiece = 512LL * 1024 * 1024;

// CR bytes are dropped and LF splits lines; blank text gives no lines, while empty middle lines
// stay as empty strings.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : rules::TrimBlanks(text)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    if (!line.empty() || !lines.empty()) lines.push_back(line);
    return lines;
}

// Joins with CR LF, so SplitLines reads the stored list back line for line.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// The FTP client of the thread: one curl handle, whose connection survives between runs.
struct FtpUploadWorker::Client {
    CURL* easy = curl_easy_init();
    // true at first, so the first transfer of the thread opens a new connection; any failure sets
    // it again.
    bool fresh_next = true;
    FtpJobSettings last;  // the settings of the open connection
    ~Client() { curl_easy_cleanup(easy); }

    // Upload source of the running transfer.
    std::FILE* source = nullptr;
    // Bytes of the current part still to send; ReadSource stops at zero even when the file is
    // longer.
    long long left = 0;
    // The last progress value reported; -1 makes the first value of each part always get reported.
    long long position = -1;
};

namespace {

size_t ReadSource(char* buffer, size_t size, size_t count, void* user) {
    auto& c = *static_cast<FtpUploadWorker::Client*>(user);
    // A short read from a file that shrank leaves left above zero, which SendPart then treats as
    // failure.
    const long long want = std::min<long long>(static_cast<long long>(size * count), c.left);
    if (want <= 0 || !c.source) return 0;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(want), c.source);
    c.left -= static_cast<long long>(got);
    return got;
}

// Listings and any body the server sends are consumed and thrown away.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

FtpUploadWorker::FtpUploadWorker() : thread_([this] { Loop(); }) {}

FtpUploadWorker::~FtpUploadWorker() {
    {
        const std::lock_guard lock(mutex_);
        terminate_ = true;
        cancel_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Not locked: the driver calls it before Start, after waiting for the previous run to go idle, so
// the thread is not reading settings_ meanwhile.
void FtpUploadWorker::SetJob(const FtpJobSettings& settings) { settings_ = settings; }

void FtpUploadWorker::Start() {
    {
        const std::lock_guard lock(mutex_);
        cancel_ = false;
        // idle_ is cleared before the start request, so a driver that waits on Idle right after
        // Start sees the worker busy.
        idle_ = false;
        start_requested_ = true;
    }
    wake_.notify_all();
}

void FtpUploadWorker::Cancel() {
    {
        const std::lock_guard lock(mutex_);
        cancel_ = true;
    }
    wake_.notify_all();
}

std::vector<FtpWorkerEvent> FtpUploadWorker::TakeEvents() {
    const std::lock_guard lock(events_mutex_);
    // Events have a mutex of their own, so taking them never waits on the start and cancel lock.
    std::vector<FtpWorkerEvent> taken(events_.begin(), events_.end());
    events_.clear();
    return taken;
}

void FtpUploadWorker::Emit(FtpWorkerEvent event) {
    // Once cancelled, nothing more is queued, so the driver's TakeEvents after a cancel gets only
    // what came before.
    if (Cancelled()) return;
    const std::lock_guard lock(events_mutex_);
    events_.push_back(std::move(event));
}

void FtpUploadWorker::StoreList(std::vector<std::string>& lines, std::size_t drop, bool reset_attempts) {
    // The handled line leaves both the working lines and job_.file_list, so a later try starts
    // with the files still left; reset_attempts gives the next file a full budget.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(drop));
    job_.file_list = JoinLines(lines);
    if (reset_attempts) job_.attempts_left = job_.attempts;
}

void FtpUploadWorker::Loop() {
    // The client is created and destroyed on this thread, so the curl handle is used only here.
    client_ = std::make_unique<Client>();
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return start_requested_ || terminate_; });
            if (terminate_) break;
            // The request is consumed under the lock; a Start during Run only matters after this
            // run.
            start_requested_ = false;
        }
        Run();
        // idle_ is set after Run has written job_, so the driver may read the job once Idle is
        // true.
        idle_ = true;
    }
    client_.reset();
    idle_ = true;
}

struct FtpUploadWorker::RunState {
    // A copy of settings_ per run, so SetJob between runs never changes a transfer in progress.
    FtpJobSettings s;
    std::string base;    // ftp://host:port/
    std::string walked;  // the remote folder as a part of an address, after the base
    std::vector<std::string> lines;
    bool result = false;
    bool stage_failed = false;  // the connection or the folder
};

namespace {

int OnUploadProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent);

void SetProxy(CurlOptions& options, const FtpJobSettings& s) {
    // An empty proxy string turns off curl's use of any proxy, including one from the environment.
    if (s.proxy_kind == 0) {
        options.Set(CURLOPT_PROXY, "");
        // "-" asks curl for an active data connection on the control connection's address; without
        // it the transfer uses passive mode.
        if (!s.passive) options.Set(CURLOPT_FTPPORT, "-");
        return;
    }
    // Through either proxy the data connection can only be passive.
    options.Set(CURLOPT_PROXY, s.proxy_host.c_str());
    options.Set(CURLOPT_PROXYPORT, static_cast<long>(s.proxy_port));
    if (s.proxy_kind == 1) {
        // Kind 1 tunnels FTP through an HTTP proxy with CONNECT; any other nonzero kind uses
        // SOCKS5 with the proxy resolving the host.
        options.Set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        options.Set(CURLOPT_HTTPPROXYTUNNEL, 1L);
        options.Set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
    } else {
        options.Set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5_HOSTNAME));
        options.Set(CURLOPT_SOCKS5_AUTH, static_cast<long>(CURLAUTH_BASIC));
    }
    const std::string proxy_user = rules::TrimBlanks(s.proxy_user);
    if (!proxy_user.empty()) {
        options.Set(CURLOPT_PROXYUSERNAME, proxy_user.c_str());  // copied by curl
        options.Set(CURLOPT_PROXYPASSWORD, s.proxy_password.c_str());
    }
}

}  // namespace

int FtpUploadWorker::Perform(const RunState& run, const std::string& url, const std::function<void(CurlOptions&)>& extra) {
    Client& c = *client_;
    const FtpJobSettings& s = run.s;
    // Reset clears the options of the previous transfer while the open connection stays in the
    // handle.
    curl_easy_reset(c.easy);
    CurlOptions options(c.easy);
    // Whole seconds, at least 1: a read timeout of 500 ms gives 1 second.
    const long timeout = std::max(1, s.read_timeout_ms / 1000);
    options.Set(CURLOPT_URL, url.c_str())
        .Set(CURLOPT_NOSIGNAL, 1L)
        .Set(CURLOPT_PROTOCOLS_STR, "ftp")
        .Set(CURLOPT_USERNAME, s.user.c_str())
        .Set(CURLOPT_PASSWORD, s.password.c_str())
        .Set(CURLOPT_CONNECTTIMEOUT, timeout)
        .Set(CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout)
        .Set(CURLOPT_WRITEFUNCTION, Discard);
    SetProxy(options, s);
    if (c.fresh_next) options.Set(CURLOPT_FRESH_CONNECT, 1L);
    options.Set(CURLOPT_NOPROGRESS, 0L).Set(CURLOPT_XFERINFODATA, this).Set(CURLOPT_XFERINFOFUNCTION, OnUploadProgress);
    extra(options);
    // When an option fails to set, the transfer is not performed and the error is returned as a
    // bad argument.
    if (!options.ok()) {
        LogLine("错误：" + options.failure(), LogColour::red);
        return CURLE_BAD_FUNCTION_ARGUMENT;
    }
    const CURLcode code = curl_easy_perform(c.easy);
    // A new connection is forced until a transfer has succeeded.
    if (code == CURLE_OK) c.fresh_next = false;
    return code;
}

namespace {

int OnUploadProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
    return FtpUploadWorker::OnProgress(static_cast<FtpUploadWorker*>(user), sent);
}

void HeadOnly(CurlOptions& options) { options.Set(CURLOPT_NOBODY, 1L); }

}  // namespace

int FtpUploadWorker::OnProgress(FtpUploadWorker* self, long long sent) {
    // A nonzero return makes curl abort the transfer; the bar is reset to 0 first.
    if (self->Cancelled() || (self->stop && self->stop->load())) {
        self->Emit({FtpWorkerEvent::Progress, {}, LogColour::black, 0});
        return 1;
    }
    Client& client = *self->client_;
    // Only a changed position is reported, and each one clears the idle counter so the driver does
    // not see a stall.
    if (sent != client.position) {
        client.position = sent;
        if (self->idle_seconds) self->idle_seconds->store(0);
        self->Emit({FtpWorkerEvent::Progress, {}, LogColour::black, sent});
    }
    return 0;
}

void FtpUploadWorker::Finish(RunState& run) {
    // A connection or folder failure with the budget spent empties the list, so the driver has
    // nothing left to retry.
    if (run.stage_failed && job_.attempts_left <= 0) job_.file_list.clear();
    // After a cancel result is not written, so it stays false as the driver set it before Start.
    if (!Cancelled()) job_.result = run.result;
    Emit({FtpWorkerEvent::Progress, {}, LogColour::black, 0});
}

// Other server settings never ride on the old connection.
bool FtpUploadWorker::Connect(RunState& run) {
    Client& c = *client_;
    const FtpJobSettings& s = run.s;
    // Only the server, login, mode and proxy fields are compared; a change in any of them forces a
    // new connection.
    const bool same = c.last.host == s.host && c.last.port == s.port && c.last.user == s.user &&
                      c.last.password == s.password && c.last.passive == s.passive &&
                      c.last.proxy_kind == s.proxy_kind && c.last.proxy_host == s.proxy_host &&
                      c.last.proxy_port == s.proxy_port;
    if (!same) c.fresh_next = true;
    c.last = s;
    Emit({FtpWorkerEvent::Status, "正在与主机连接", LogColour::black, 0});
    // A body-less request on the root address checks the login before any folder work.
    if (Perform(run, run.base, HeadOnly) != CURLE_OK) {
        c.fresh_next = true;
        if (!Cancelled()) LogLine("错误：FTP连接失败", LogColour::red);
        run.stage_failed = true;
        return false;
    }
    Emit({FtpWorkerEvent::Status, "已与主机连接成功", LogColour::black, 0});
    return true;
}

// Each level is entered, or created and entered.
bool FtpUploadWorker::EnterFolder(RunState& run) {
    const std::string& folder = run.s.remote_folder;
    // The leading slash is removed: "/a/b/" walks "a" then "b", and "/" walks nothing, leaving
    // walked empty.
    std::string rest = folder.size() > 1 ? folder.substr(1) : std::string();
    while (!rest.empty()) {
        if (Cancelled()) return false;
        const auto slash = rest.find('/');
        const std::string segment = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        run.walked += FtpPathPart(segment) + "/";
        // Each address ends with a slash, so it names a folder; missing folders are created, with
        // one more try when creation fails.
        const int code = Perform(run, run.base + run.walked, [](CurlOptions& options) {
            options.Set(CURLOPT_NOBODY, 1L)
                .Set(CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
        });
        if (code == CURLE_OK) continue;
        if (Cancelled()) return false;
        // The message depends on whether this run used the last attempt.
        if (job_.attempts_left <= 0)
            LogLine("状态：FTP目录访问失败，请检查是否有该目录创建、访问权限", LogColour::red);
        else
            LogLine("状态：FTP目录 " + segment + " 访问失败，尝试重新访问", LogColour::green);
        client_->fresh_next = true;
        run.stage_failed = true;
        return false;
    }
    return true;
}

long long FtpUploadWorker::RemoteSize(const RunState& run, const std::string& url) {
    curl_off_t length = -1;
    if (Perform(run, url, HeadOnly) != CURLE_OK) return -1;
    // -1 means no such file or no known size, which later leads to a full, replacing upload.
    if (curl_easy_getinfo(client_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
    return length;
}

// Sends count bytes of the local file from offset, appending or replacing.
bool FtpUploadWorker::SendPart(const RunState& run, const std::string& url, const std::string& local, long long offset,
                          long long count, bool append) {
    Client& c = *client_;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(local.c_str(), "rb"));
    if (!file || std::fseek(file.get(), offset, SEEK_SET) != 0) return false;
    c.source = file.get();
    c.left = count;
    c.position = -1;
    // The bar's maximum is this part's byte count, not the whole file.
    Emit({FtpWorkerEvent::ProgressMax, {}, LogColour::black, count});
    Emit({FtpWorkerEvent::Status, "文件传送中", LogColour::black, 0});
    const int code = Perform(run, url, [&](CurlOptions& options) {
        options.Set(CURLOPT_UPLOAD, 1L);
        if (append) options.Set(CURLOPT_APPEND, 1L);
        options.Set(CURLOPT_READFUNCTION, ReadSource)
            .Set(CURLOPT_READDATA, &c)
            .Set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(count));
    });
    c.source = nullptr;
    Emit({FtpWorkerEvent::Progress, {}, LogColour::black, 0});
    // Success needs curl's OK and every byte of count handed over.
    return code == CURLE_OK && c.left == 0;
}

FtpUploadWorker::FileOutcome FtpUploadWorker::UploadFile(RunState& run, std::size_t index) {
    std::vector<std::string>& lines = run.lines;
    const std::string name = FileNameFromUrl(lines[index]);
    // A line with no file name is dropped without touching the budget.
    if (name.empty()) {
        StoreList(lines, index, false);
        return FileOutcome::next;
    }
    const fs::path local = fs::path(run.s.local_folder) / name;
    LogLine("执行：开始上传文件:\r\n      " + local.string(), LogColour::black);
    std::error_code ec;
    const long long size =
        IsSafeFileName(name) && fs::is_regular_file(local, ec) ? static_cast<long long>(fs::file_size(local, ec)) : -1;
    current_size = size < 0 ? 0 : size;
    if (size <= 0 || ec) {
        LogLine("提示：文件无效", LogColour::blue);
        // When the invalid file is the only line left, the run ends as a success with an empty
        // list.
        if (lines.size() == 1) {
            lines.clear();
            job_.file_list.clear();
            job_.attempts_left = job_.attempts;
            run.result = true;
            return FileOutcome::finished;
        }
        StoreList(lines, index, true);
        return FileOutcome::next;
    }

    const std::string url = run.base + run.walked + FtpPathPart(name);
    const long long remote = RemoteSize(run, url);
    if (Cancelled()) return FileOutcome::failed;
    // Equal sizes are taken as the file already being there, and the line is dropped.
    if (remote == size) {
        StoreList(lines, index, true);
        LogLine("状态：文件已存在", LogColour::black);
        return FileOutcome::next;
    }
    bool ok = false;
    long long sent = size;
    // A smaller remote file is resumed by appending the rest, and is checked by its size
    // afterwards; a larger or unknown one is replaced whole.
    if (remote >= 0 && remote < size) {
        LogLine("状态：开始续传文件", LogColour::green);
        sent = size - remote;
        current_size = sent;
        ok = true;
        for (long long offset = remote; ok && offset < size; offset += kAppendPiece)
            ok = SendPart(run, url, local.string(), offset, std::min(kAppendPiece, size - offset), true);
        ok = ok && RemoteSize(run, url) == size;
    } else {
        ok = SendPart(run, url, local.string(), 0, size, false);
    }
    if (Cancelled()) return FileOutcome::failed;
    if (!ok) {
        client_->fresh_next = true;
        LogLine("错误：附件FTP上传失败", LogColour::red);
        // With budget left, or without forcepost, the line stays for the next try; with forcepost
        // and no budget, the file is dropped but the run still ends as failed.
        if (job_.attempts_left > 0 || !run.s.forcepost) return FileOutcome::failed;
        StoreList(lines, index, true);
        LogLine("提示：已启用强制发布，继续执行", LogColour::blue);
        return FileOutcome::failed;
    }
    StoreList(lines, index, true);
    LogLine("状态：成功上传文件为：\r\n      " + run.s.remote_folder + name + " (" + std::to_string(sent) + " 字节)",
            LogColour::black);
    // The local file is deleted only after a successful upload; a failed delete is only logged.
    if (run.s.delete_after && !fs::remove(local, ec))
        LogLine("提示：上传后删除本地文件失败 " + local.string() + (ec ? "：" + ec.message() : std::string()),
                LogColour::blue);
    return FileOutcome::next;
}

void FtpUploadWorker::Run() {
    RunState run;
    run.s = settings_;
    run.base = "ftp://" + run.s.host + ":" + std::to_string(run.s.port) + "/";
    // Each run spends one attempt at its start, so the driver stops retrying once a run leaves
    // attempts_left at zero or below.
    job_.attempts_left -= 1;
    current_size = 0;

    run.lines = SplitLines(job_.file_list);
    if (run.lines.empty() || Cancelled() || !Connect(run) || !EnterFolder(run)) return Finish(run);

    bool first = true;
    // Going from the last line backwards keeps the indices still to visit valid while StoreList
    // erases lines.
    for (std::size_t index = run.lines.size(); index-- > 0;) {
        if (Cancelled()) return Finish(run);
        if (idle_seconds) idle_seconds->store(0);
        // The delay comes between files, not before the first; waiting on wake_ lets Cancel or
        // destruction cut it short.
        if (!first && job_.delay > 0) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(job_.delay), [this] { return Cancelled(); });
        }
        first = false;
        if (Cancelled()) return Finish(run);
        const FileOutcome outcome = UploadFile(run, index);
        if (outcome != FileOutcome::next) return Finish(run);
    }
    // Every line was handled, so the run counts as a success.
    run.result = true;
    Finish(run);
}

}  // namespace gw::net
