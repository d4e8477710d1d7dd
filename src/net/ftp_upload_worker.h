#pragma once
// FtpUploadWorker: the FTP upload worker. It lives on its own thread from start-up to shutdown and
// does one run at a time when RunFtpUpload starts it. It never touches the database or the
// front end: log lines, status texts and progress are queued for the waiting side to show.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/log_line.h"

namespace gw::net {

class CurlOptions;

// What a run uploads and where; written by the driving thread only while the worker is idle.
// The passwords are held for the run only: never log or print them.
struct FtpJobSettings {
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    bool passive = true;
    std::string remote_folder;  // begins and ends with "/"
    std::string local_folder;   // the article's file folder
    bool forcepost = false;
    bool delete_after = false;
    int read_timeout_ms = 120000;
    int proxy_kind = 0;  // 0 none, 1 HTTP (a tunnel), 2 SOCKS5
    std::string proxy_host;
    int proxy_port = 0;
    std::string proxy_user;
    std::string proxy_password;
};

// The one upload job both threads share.
struct FtpUploadJob {
    std::string file_list;  // local file names still to upload, one a line
    bool result = false;
    std::int32_t attempts_left = 0;
    std::int32_t delay = 0;  // seconds between two files
    std::int32_t attempts = 2;  // the budget restored whenever a file leaves the list
};

// Something the worker hands over to the driving thread.
struct FtpWorkerEvent {
    enum Kind { Log, Status, ProgressMax, Progress };
    Kind kind = Log;
    std::string text;
    LogColour colour = LogColour::black;
    long long value = 0;
};

class FtpUploadWorker {
public:
    FtpUploadWorker();
    // Asks the thread to terminate, aborts a running transfer and waits for it.
    ~FtpUploadWorker();
    FtpUploadWorker(const FtpUploadWorker&) = delete;
    FtpUploadWorker& operator=(const FtpUploadWorker&) = delete;

    // Driving side, only while Idle().
    void SetJob(const FtpJobSettings& settings);
    FtpUploadJob& Job() { return job_; }
    void Start();
    // Ends a run early: the current transfer is aborted and the run ends at its next check.
    void Cancel();
    bool Idle() const { return idle_; }
    // The events queued since the last call, oldest first.
    std::vector<FtpWorkerEvent> TakeEvents();

    // Reset by the transfer progress, as every network event resets it; may stay null.
    std::atomic<int>* idle_seconds = nullptr;
    // A stop aborts the running transfer from its progress event; may stay null.
    std::atomic<bool>* stop = nullptr;
    // The size of the current file, later the number of bytes to send.
    std::atomic<long long> current_size{0};

    struct Client;  // the thread's FTP client
    // The transfer's progress event: aborts on a cancel or a stop, else shows the bytes sent.
    static int OnProgress(FtpUploadWorker* self, long long sent);

private:
    struct RunState;  // the settings and progress of one run
    enum class FileOutcome { next, finished, failed };

    void Loop();
    // One run, in stages: the connection, the remote folder, then the files from the last line up.
    void Run();
    bool Connect(RunState& run);
    bool EnterFolder(RunState& run);
    FileOutcome UploadFile(RunState& run, std::size_t index);
    // One exchange on the thread's connection; extra sets the options of this exchange's kind.
    int Perform(const RunState& run, const std::string& url, const std::function<void(CurlOptions&)>& extra);
    long long RemoteSize(const RunState& run, const std::string& url);
    bool SendPart(const RunState& run, const std::string& url, const std::string& local, long long offset,
                  long long count, bool append);
    void Finish(RunState& run);
    bool Cancelled() const { return cancel_ || terminate_; }
    void Emit(FtpWorkerEvent event);
    void LogLine(const std::string& text, LogColour colour) { Emit({FtpWorkerEvent::Log, text, colour, 0}); }
    void StoreList(std::vector<std::string>& lines, std::size_t drop, bool reset_attempts);

    FtpUploadJob job_;
    FtpJobSettings settings_;
    std::unique_ptr<Client> client_;
    std::atomic<bool> idle_{true};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> terminate_{false};
    bool start_requested_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::mutex events_mutex_;
    std::deque<FtpWorkerEvent> events_;
    std::thread thread_;  // last: starts after every member above exists
};

}  // namespace gw::net
