#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string_view>

#include "net/curl_options.h"
#include "net/active_requests.h"
#include "rules/text.h"

namespace gw::net {
namespace {

using Clock = std::chrono::steady_clock;

// Short enough that the window stays responsive, long enough not to spin.
constexpr int kPollMilliseconds = 30;
// curl bounds each header line; this bounds how many a server may send for one answer.
constexpr size_t kMaxHeaderBytes = 256 * 1024;
constexpr const char* kFollowedSchemes = "http,https,ftp";

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// FTP hops share one connection cache, so consecutive downloads from one server with one
// account ride on the open control connection.
std::mutex share_mutex;
CURLSH* ftp_share = nullptr;
std::mutex share_lock;

void LockShare(CURL*, curl_lock_data, curl_lock_access, void*) { share_lock.lock(); }
void UnlockShare(CURL*, curl_lock_data, void*) { share_lock.unlock(); }

CURLSH* FtpShare() {
    const std::lock_guard lock(share_mutex);
    if (!ftp_share) {
        ftp_share = curl_share_init();
        if (ftp_share) {
            curl_share_setopt(ftp_share, CURLSHOPT_LOCKFUNC, LockShare);
            curl_share_setopt(ftp_share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
            curl_share_setopt(ftp_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        }
    }
    return ftp_share;
}

struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct EasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

void Append(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    // On success the old head is part of the grown list: hand ownership over without freeing it.
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

// A value that cannot split or end a header line.
std::string HeaderSafe(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value)
        if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
    return out;
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

std::optional<UrlParts> ParseUrl(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return std::nullopt;
    std::optional<UrlParts> parts;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(u, CURLUPART_HOST, &host, 0);
        parts = UrlParts{rules::AsciiLower(scheme ? scheme : ""), rules::AsciiLower(host ? host : "")};
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return parts;
}

bool IsFollowedScheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ftp";
}

// www.example.com and example.com are one site; anything else is another.
std::string SiteOf(std::string_view host) {
    if (host.starts_with("www.")) host.remove_prefix(4);
    return std::string(host);
}

bool IsRedirectionStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirection points; empty when it points nowhere curl would go. curl leaves an ftp://
// target out of its redirect address when it does not follow redirections itself.
std::string RedirectTarget(CURL* easy) {
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (location) return location;
    curl_header* header = nullptr;
    if (curl_easy_header(easy, "Location", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) return {};
    const std::string value = rules::TrimBlanks(header->value);
    return rules::AsciiLower(value.substr(0, 6)) == "ftp://" ? value : std::string();
}

// The stages an exchange shows in the status bar, in the order it passes them.
enum class Phase { None, Resolving, Resolved, Connected, Sending, WaitingHeader, Receiving, Received };

const char* PhaseText(Phase phase, bool proxy) {
    switch (phase) {
        case Phase::Resolving: return proxy ? "等待代理连接" : "解析域名";
        case Phase::Resolved: return "解析域名完成";
        case Phase::Connected: return "连接成功";
        case Phase::Sending: return "正在发送数据";
        case Phase::WaitingHeader: return "等待响应";
        case Phase::Receiving: return "正在接收数据";
        case Phase::Received: return "接收数据完成";
        case Phase::None: break;
    }
    return "";
}

// One hop of the exchange: the address requested and what is sent to it.
struct Hop {
    std::string url;
    HttpMethod method = HttpMethod::Get;
    std::string body;
    bool send_cookie = true;
};

// What the callbacks of the running transfer share.
struct Transfer {
    TransferControl& control;
    ActiveRequest& entry;
    HttpResponse& response;
    const HttpRequest& request;
    CURL* easy = nullptr;
    Phase phase = Phase::None;
    int position = 0;
    curl_off_t sent = 0;
    curl_off_t received = 0;
    bool posting = false;
    bool cut = false;  // aborted from a callback
    bool header_reached = false;  // the probe saw the final header
    bool inactive = false;        // cut by the inactivity time-out
    bool out_of_memory = false;   // a callback ran out of memory
    bool handler_failed = false;  // a handler of the front end threw
    LimitHit limit = LimitHit::none;
    Clock::time_point last_activity = Clock::now();
    Clock::time_point deadline = Clock::time_point::max();

    bool ShouldAbort() const { return entry.abort || AbortRequested(control); }
    // Anything sent, received or reached counts as activity.
    void Touch() {
        last_activity = Clock::now();
        ResetIdle(control);
    }
    bool Inactive() const {
        return request.timeout_seconds > 0 && Clock::now() - last_activity > std::chrono::seconds(request.timeout_seconds);
    }
    bool PastDeadline() const { return Clock::now() > deadline; }
    // False, with the limit noted, when bytes more would take the body over its limit (or the
    // announced length already does).
    bool BodyFits(size_t bytes) {
        const std::int64_t max = request.max_body_bytes;
        if (max <= 0) return true;
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (received + static_cast<curl_off_t>(bytes) <= max && length <= max) return true;
        limit = LimitHit::body_bytes;
        return false;
    }
    void ShowStatus(const std::string& text) {
        Touch();
        if (control.status) control.status(text);
    }
    void SetPosition(int value) {
        position = value > 100 ? 100 : value;
        if (control.progress) control.progress(position);
    }
    void Advance(Phase next) {
        if (next <= phase) return;
        phase = next;
        if (next == Phase::Sending || next == Phase::WaitingHeader) SetPosition(0);
        ShowStatus(PhaseText(next, request.proxy.kind != ProxyKind::None));
    }
    // Progress of the body: a share of the announced length, or one step when it is unknown.
    void BodyProgress(curl_off_t total) {
        if (total > 0 && total >= received) {
            SetPosition(static_cast<int>(received * 100 / total));
        } else {
            SetPosition(position + 1);
        }
    }
    void StartHop() {
        phase = Phase::None;
        sent = 0;
        received = 0;
        Advance(Phase::Resolving);
    }
};

// The front end's handlers run inside curl's callbacks, which no exception may cross: a handler
// that throws ends the transfer as a failure, and running out of memory is thrown again once
// the transfer is out of curl's hands.
template <typename Result, typename Body>
Result Guarded(void* user, Result on_error, Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        static_cast<Transfer*>(user)->out_of_memory = true;
        return on_error;
    } catch (...) {
        static_cast<Transfer*>(user)->handler_failed = true;
        return on_error;
    }
}

// Room for the announced length at the first bytes, so a page of some hundred KB is not copied
// over and over as it grows; a length beyond what may be kept reserves nothing.
void ReserveForBody(Transfer& t) {
    constexpr curl_off_t kMostReserved = 16 * 1024 * 1024;
    curl_off_t length = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    const curl_off_t most = t.request.max_body_bytes > 0 ? std::min<curl_off_t>(t.request.max_body_bytes, kMostReserved)
                                                         : kMostReserved;
    if (length > 0 && length <= most) t.response.body.reserve(static_cast<std::size_t>(length));
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    return Guarded<size_t>(user, 0, [&]() -> size_t {
        auto& t = *static_cast<Transfer*>(user);
        if (t.ShouldAbort()) {
            t.cut = true;
            return 0;
        }
        const size_t bytes = size * count;
        if (t.request.body_sink) {
            // The body of a redirection is not the file.
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            if (IsRedirectionStatus(status) && !RedirectTarget(t.easy).empty()) return bytes;
            if (!t.BodyFits(bytes)) return 0;
            if (!t.request.body_sink(std::string_view(data, bytes))) return 0;
        } else {
            if (!t.BodyFits(bytes)) return 0;
            if (t.response.body.empty()) ReserveForBody(t);
            t.response.body.append(data, bytes);
        }
        t.received += static_cast<curl_off_t>(bytes);
        t.Touch();
        t.Advance(Phase::Receiving);
        curl_off_t length = -1;
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        t.BodyProgress(length);
        return bytes;
    });
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    return Guarded<size_t>(user, 0, [&]() -> size_t {
        auto& t = *static_cast<Transfer*>(user);
        if (t.ShouldAbort()) {
            t.cut = true;
            return 0;
        }
        t.Touch();
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            t.Advance(Phase::WaitingHeader);
            t.SetPosition(0);
            t.response.headers.clear();
        }
        if (t.response.headers.size() + line.size() > kMaxHeaderBytes) {
            t.limit = LimitHit::header_bytes;
            return 0;
        }
        t.response.headers.append(line);
        if (t.request.headers_only && (line == "\r\n" || line == "\n")) {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 200 && !(IsRedirectionStatus(status) && !RedirectTarget(t.easy).empty())) {
                t.header_reached = true;
                return 0;  // the probe has what it came for
            }
        }
        return size * count;
    });
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t upload_total, curl_off_t upload_now) {
    return Guarded<int>(user, 1, [&]() -> int {
        auto& t = *static_cast<Transfer*>(user);
        if (t.ShouldAbort()) {
            t.cut = true;
            return 1;
        }
        curl_off_t resolved = 0, connected = 0, pretransfer = 0;
        curl_easy_getinfo(t.easy, CURLINFO_NAMELOOKUP_TIME_T, &resolved);
        curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connected);
        curl_easy_getinfo(t.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        if (resolved > 0) t.Advance(Phase::Resolved);
        if (connected > 0) t.Advance(Phase::Connected);
        if (pretransfer > 0) {
            t.Advance(Phase::Sending);
            if (!t.posting) t.Advance(Phase::WaitingHeader);
        }
        if (upload_now != t.sent) {
            t.sent = upload_now;
            t.Touch();
            if (upload_total > 0) {
                t.SetPosition(static_cast<int>(upload_now * 100 / upload_total));
                if (upload_now >= upload_total) t.Advance(Phase::WaitingHeader);
            } else {
                t.SetPosition(t.position + 1);
            }
        }
        return 0;
    });
}

std::string ContentEncoding(CURL* easy) {
    std::string joined;
    curl_header* header = nullptr;
    for (size_t i = 0; curl_easy_header(easy, "Content-Encoding", i, CURLH_HEADER, -1, &header) == CURLHE_OK; ++i) {
        if (!joined.empty()) joined += ", ";
        joined += header->value;
        if (i + 1 >= header->amount) break;
    }
    return joined;
}

void SetProxy(CurlOptions& options, const ProxySpec& proxy, bool ftp) {
    if (proxy.kind == ProxyKind::None) {
        // Empty, not unset: an unset proxy would be taken from the environment.
        options.Set(CURLOPT_PROXY, "");
        return;
    }
    options.Set(CURLOPT_PROXY, proxy.host.c_str());
    if (proxy.port > 0) options.Set(CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
    if (proxy.kind == ProxyKind::Http) {
        options.Set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        // FTP goes through an HTTP proxy only as a tunnel; the proxy's challenge picks the scheme.
        if (ftp) options.Set(CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!proxy.user.empty())
            options.Set(CURLOPT_PROXYAUTH, static_cast<long>(ftp ? CURLAUTH_ANY : CURLAUTH_BASIC));
    } else {
        // The proxy resolves the host name, as a SOCKS5 client that sends the name does.
        options.Set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5_HOSTNAME));
        options.Set(CURLOPT_SOCKS5_AUTH, static_cast<long>(CURLAUTH_BASIC));
    }
    if (!proxy.user.empty()) {
        options.Set(CURLOPT_PROXYUSERNAME, proxy.user.c_str());
        options.Set(CURLOPT_PROXYPASSWORD, proxy.password.c_str());
    }
}

HeaderList RequestHeaders(const HttpRequest& request, const Hop& hop) {
    HeaderList headers;
    if (!request.accept.empty()) Append(headers, "Accept: " + HeaderSafe(request.accept));
    if (!request.accept_language.empty()) Append(headers, "Accept-Language: " + HeaderSafe(request.accept_language));
    if (!request.referrer.empty()) Append(headers, "Referer: " + HeaderSafe(request.referrer));
    if (hop.send_cookie && !request.cookie.empty()) Append(headers, "Cookie: " + HeaderSafe(request.cookie));
    if (request.no_cache) Append(headers, "Pragma: no-cache");
    if (request.accept_gzip) Append(headers, "Accept-Encoding: gzip");
    // Many form handlers do not answer "Expect: 100-continue"; the body is sent at once.
    Append(headers, "Expect:");
    return headers;
}

constexpr long kTransferBufferBytes = 256 * 1024;

// Empty when every option was taken; otherwise why the exchange cannot start.
std::string SetUp(CURL* easy, const HttpRequest& request, const Hop& hop, const TransferControl& control,
                  Transfer& transfer, curl_slist* headers, curl_slist* pins, char* error_text, bool verify) {
    curl_easy_reset(easy);
    CurlOptions options(easy);
    options.Set(CURLOPT_URL, hop.url.c_str());
    options.Set(CURLOPT_NOSIGNAL, 1L);
    options.Set(CURLOPT_PROTOCOLS_STR, kFollowedSchemes);
    options.Set(CURLOPT_FOLLOWLOCATION, 0L);
    options.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    options.Set(CURLOPT_ERRORBUFFER, error_text);
    options.Set(CURLOPT_WRITEFUNCTION, OnBody);
    options.Set(CURLOPT_WRITEDATA, &transfer);
    options.Set(CURLOPT_HEADERFUNCTION, OnHeader);
    options.Set(CURLOPT_HEADERDATA, &transfer);
    options.Set(CURLOPT_XFERINFOFUNCTION, OnProgress);
    options.Set(CURLOPT_XFERINFODATA, &transfer);
    options.Set(CURLOPT_NOPROGRESS, 0L);
    // Pages and posts run to hundreds of kilobytes: curl's default buffers of 16 and 64 KB take
    // a read or write call, a poll and a callback per buffer. Only a wish: curl refuses a new
    // size while a handle still holds the buffer of a transfer that was cut off, and its default
    // size then serves.
    (void)curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kTransferBufferBytes);
    (void)curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kTransferBufferBytes);
    options.Set(CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    options.Set(CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
    const std::string& ca_file = control.ca_file.empty() ? request.ca_file : control.ca_file;
    if (!ca_file.empty()) options.Set(CURLOPT_CAINFO, ca_file.c_str());
    // A server that trickles a byte now and then resets the inactivity time-out for ever; a
    // transfer this slow for this long is cut off. A silent server (a target site working on a
    // post) is the time-out's business, so the slow check never ends a transfer sooner.
    if (request.slow_bytes_per_second > 0 && request.slow_seconds > 0) {
        const int seconds = std::max(request.slow_seconds, request.timeout_seconds);
        options.Set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.slow_bytes_per_second));
        options.Set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(seconds));
    }
    if (pins) options.Set(CURLOPT_RESOLVE, pins);
    // The inactivity time-out is kept by the wait loop: curl's low-speed check averages over
    // several seconds, so a stall right after the first bytes would go unnoticed for longer.
    if (request.timeout_seconds > 0)
        options.Set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.timeout_seconds));
    const std::string agent = HeaderSafe(request.user_agent);
    if (!agent.empty()) options.Set(CURLOPT_USERAGENT, agent.c_str());  // copied by curl
    options.Set(CURLOPT_HTTPHEADER, headers);
    const bool ftp = hop.url.size() >= 6 && rules::AsciiLower(hop.url.substr(0, 6)) == "ftp://";
    SetProxy(options, request.proxy, ftp);
    if (ftp) {
        if (CURLSH* share = FtpShare()) options.Set(CURLOPT_SHARE, share);
        if (!request.ftp_user.empty()) {
            options.Set(CURLOPT_USERNAME, request.ftp_user.c_str());
            options.Set(CURLOPT_PASSWORD, request.ftp_password.c_str());
        }
        // Through a proxy the data connection can only be passive.
        if (request.ftp_active && request.proxy.kind == ProxyKind::None) options.Set(CURLOPT_FTPPORT, "-");
        if (request.ftp_resume_from > 0)
            options.Set(CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(request.ftp_resume_from));
    }
    if (hop.method == HttpMethod::Post) {
        // On a kept connection that turns out closed, the client sends the request again; a form
        // post must never reach its handler twice, so it goes out on a connection of its own.
        options.Set(CURLOPT_FRESH_CONNECT, 1L);
        options.Set(CURLOPT_POST, 1L);
        options.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body.size()));
        options.Set(CURLOPT_POSTFIELDS, hop.body.c_str());
    }
    return options.failure();
}

// Runs one hop to its end, pumping the front end while it waits.
CURLcode Perform(CURLM* multi, CURL* easy, Transfer& transfer) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (;;) {
        if (transfer.ShouldAbort()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            transfer.cut = true;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
                done = true;
            }
        }
        if (done) break;
        if (transfer.Inactive()) {
            result = CURLE_OPERATION_TIMEDOUT;
            transfer.inactive = true;
            break;
        }
        if (transfer.PastDeadline()) {
            result = CURLE_OPERATION_TIMEDOUT;
            transfer.limit = LimitHit::total_time;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
        if (transfer.control.pump) transfer.control.pump();
    }
    curl_multi_remove_handle(multi, easy);
    return result;
}

// Registered for the whole exchange; removed before the multi handle it wakes goes away.
class Registration {
public:
    explicit Registration(ActiveRequest& entry) : entry_(entry) { AddActiveRequest(&entry_); }
    ~Registration() { RemoveActiveRequest(&entry_); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    ActiveRequest& entry_;
};

// The busy flags of a running exchange, reset at its end whatever happened.
class BusyFlags {
public:
    explicit BusyFlags(TransferControl& control) : control_(control) {
        ResetIdle(control_);
        Store(control_.net_busy, true);
        Store(control_.timed_out, false);
    }
    ~BusyFlags() {
        ResetIdle(control_);
        Store(control_.net_busy, false);
        Store(control_.timed_out, false);
    }
    BusyFlags(const BusyFlags&) = delete;
    BusyFlags& operator=(const BusyFlags&) = delete;

private:
    TransferControl& control_;
};

bool IsInsecureHost(const HttpRequest& request, const std::string& host) {
    return std::find(request.insecure_hosts.begin(), request.insecure_hosts.end(), host) != request.insecure_hosts.end();
}

// The work log hears once per run of the program that a host goes unverified.
void AnnounceInsecureHost(const TransferControl& control, const std::string& host) {
    static std::mutex mutex;
    static std::set<std::string> announced;
    {
        const std::lock_guard lock(mutex);
        if (!announced.insert(host).second) return;
    }
    if (control.warn)
        control.warn("警告：按 Gleanwright.ini [tls] insecure_hosts 的设置，不验证 " + host + " 的证书");
}

std::string SecondsText(int seconds) { return std::to_string(seconds) + " 秒"; }

// The reason of a failed hop: our own limits first, then what the client says.
std::string HopError(const HttpRequest& request, const Transfer& transfer, CURLcode result, const char* error_text) {
    switch (transfer.limit) {
        case LimitHit::body_bytes:
            return "内容超过大小上限，已截断（[limits] " + request.body_limit_key + " = " +
                   std::to_string(request.max_body_bytes) + " 字节）";
        case LimitHit::total_time:
            return "超过总时间上限（[limits] " + request.total_limit_key + " = " + SecondsText(request.total_seconds) +
                   "）";
        case LimitHit::header_bytes:
            return "响应头超过 " + std::to_string(kMaxHeaderBytes) + " 字节，已截断";
        case LimitHit::too_slow:
        case LimitHit::none: break;
    }
    if (transfer.handler_failed) return "处理收到的数据时出错";
    if (transfer.inactive)
        return "超时：" + SecondsText(request.timeout_seconds) + "内没有收发数据（readtimeout）";
    std::string text = error_text[0] ? error_text : curl_easy_strerror(result);
    if (result == CURLE_OPERATION_TIMEDOUT && text.starts_with("Operation too slow"))
        text = "传输过慢（[limits] slow_bytes_per_second = " + std::to_string(request.slow_bytes_per_second) +
               "，slow_seconds = " + std::to_string(request.slow_seconds) + "）：" + text;
    return text;
}

void RunHops(const HttpRequest& request, TransferControl& control, CURLM* multi, CURL* easy,
             ActiveRequest& entry, HttpResponse& response) {
    HeaderList pins;
    for (const std::string& pin : control.pinned_hosts) Append(pins, pin);
    Transfer transfer{control, entry, response, request};
    transfer.easy = easy;
    if (request.total_seconds > 0) transfer.deadline = Clock::now() + std::chrono::seconds(request.total_seconds);

    const auto first = ParseUrl(request.url);
    if (!first || !IsFollowedScheme(first->scheme)) {
        response.error = "不支持的网址：" + request.url;
        response.final_url = request.url;
        return;
    }
    Hop hop{request.url, request.method, request.body, true};
    std::string scheme = first->scheme;
    std::string host = first->host;
    for (;;) {
        response.final_url = hop.url;
        response.body.clear();
        response.status = 0;
        transfer.posting = hop.method == HttpMethod::Post;
        transfer.cut = false;
        transfer.Touch();
        HeaderList headers = RequestHeaders(request, hop);
        char error_text[CURL_ERROR_SIZE] = {};
        const bool verify = !IsInsecureHost(request, host);
        if (!verify && scheme == "https") AnnounceInsecureHost(control, host);
        if (std::string refused = SetUp(easy, request, hop, control, transfer, headers.get(), pins.get(), error_text, verify);
            !refused.empty()) {
            response.error = std::move(refused);
            return;
        }
        transfer.StartHop();
        const CURLcode result = Perform(multi, easy, transfer);
        if (transfer.out_of_memory) throw std::bad_alloc();

        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        long request_size = 0;
        if (curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &request_size) == CURLE_OK && request_size > 0)
            response.request_sent = true;
        response.content_encoding = ContentEncoding(easy);
        if (result != CURLE_OK && transfer.header_reached) {
            response.completed = true;
            return;
        }
        if (result != CURLE_OK) {
            response.aborted = transfer.cut || transfer.ShouldAbort();
            response.limit = transfer.limit;
            if (result == CURLE_OPERATION_TIMEDOUT && std::string_view(error_text).starts_with("Operation too slow"))
                response.limit = LimitHit::too_slow;
            response.error = response.aborted && transfer.limit == LimitHit::none ? std::string("操作已中止")
                                                                                   : HopError(request, transfer, result, error_text);
            if (response.aborted) transfer.ShowStatus("正在取消连接");
            return;
        }
        if (transfer.received > 0) transfer.Advance(Phase::Received);

        const std::string target = RedirectTarget(easy);
        const bool http = scheme == "http" || scheme == "https";
        if (http && IsRedirectionStatus(status) && !target.empty()) {
            const auto next = ParseUrl(target);
            if (response.redirections >= kMaxRedirections) {
                // A loop (or a chain no site needs) ends here, as a failure whatever body came.
                response.error = "重定向超过" + std::to_string(kMaxRedirections) + "次（循环重定向？），停在 " + target;
                return;
            } else if (!next || !IsFollowedScheme(next->scheme) ||
                       (control.redirect_allowed && !control.redirect_allowed(target))) {
                response.error = "拒绝重定向到 " + target;
            } else if (request.stop_at_ftp && next->scheme == "ftp") {
                response.final_url = target;
                response.moved_to_ftp = true;
                response.error = "重定向到FTP网址 " + target;
                return;
            } else if (transfer.ShouldAbort()) {
                transfer.ShowStatus("取消重定向");
                response.aborted = true;
                response.error = "操作已中止";
                return;
            } else {
                transfer.SetPosition(0);
                transfer.ShowStatus("网址重定向");
                ++response.redirections;
                if (status == 303 || ((status == 301 || status == 302) && hop.method == HttpMethod::Post)) {
                    hop.method = HttpMethod::Get;
                    hop.body.clear();
                }
                hop.url = target;
                scheme = next->scheme;
                host = next->host;
                hop.send_cookie = SiteOf(next->host) == SiteOf(first->host);
                continue;
            }
        } else if (http && IsErrorStatus(response.status)) {
            response.error = "HTTP " + std::to_string(response.status);
        }
        response.completed = true;
        // A stop that came while the last bytes arrived still fails the exchange unless a body
        // came with it.
        if (response.error.empty() && transfer.ShouldAbort()) response.error = "操作已中止";
        return;
    }
}

// The thread's multi and easy handle, kept from one exchange to the next: the multi handle keeps
// the open connections, so the next page of a site rides on the connection of the last one, and
// neither handle nor the multi handle's wake-up pair is made again for every exchange. An
// exchange started while another runs on the thread (from the front end's pump), or one that may
// not leave anything behind, gets handles of its own.
class ThreadHandles {
public:
    explicit ThreadHandles(bool may_keep) {
        thread_local Kept kept;
        if (may_keep && !kept.in_use) {
            if (!kept.multi) kept.multi.reset(curl_multi_init());
            if (!kept.easy) kept.easy.reset(curl_easy_init());
            if (kept.multi && kept.easy) {
                kept_ = &kept;
                kept.in_use = true;
                return;
            }
        }
        own_multi_.reset(curl_multi_init());
        own_easy_.reset(curl_easy_init());
    }
    ~ThreadHandles() {
        if (!kept_) return;
        // Nothing of this exchange may stay in the handle: its callbacks, error buffer and header
        // lists point into the finished exchange, and the FTP connection cache may be closed
        // between exchanges.
        curl_easy_setopt(kept_->easy.get(), CURLOPT_SHARE, nullptr);
        curl_easy_reset(kept_->easy.get());
        kept_->in_use = false;
    }
    ThreadHandles(const ThreadHandles&) = delete;
    ThreadHandles& operator=(const ThreadHandles&) = delete;

    CURLM* multi() const { return kept_ ? kept_->multi.get() : own_multi_.get(); }
    CURL* easy() const { return kept_ ? kept_->easy.get() : own_easy_.get(); }

private:
    struct Kept {
        // The easy handle goes first: it may still be attached to the multi handle's caches.
        MultiHandle multi;
        EasyHandle easy;
        bool in_use = false;
    };
    Kept* kept_ = nullptr;
    MultiHandle own_multi_;
    EasyHandle own_easy_;
};

}  // namespace

void CloseFtpConnections() {
    const std::lock_guard lock(share_mutex);
    if (ftp_share && curl_share_cleanup(ftp_share) == CURLSHE_OK) ftp_share = nullptr;
}

std::string FailureCause(const HttpResponse& response) {
    if (response.error.empty()) return {};
    if (response.status <= 0 || response.error.starts_with("HTTP ")) return response.error;
    return response.error + "（HTTP " + std::to_string(response.status) + "）";
}

bool IsErrorStatus(int status) { return status >= 400 && status != 401 && status != 407; }

HttpResponse RunExchange(const HttpRequest& request, TransferControl& control) {
    GlobalInit();
    HttpResponse response;
    response.final_url = request.url;
    // Pinned names go into the handles' name cache, which must not outlive the exchange.
    ThreadHandles handles(control.pinned_hosts.empty());
    CURLM* const multi = handles.multi();
    CURL* const easy = handles.easy();
    ActiveRequest entry;
    if (multi) entry.wake = [multi] { curl_multi_wakeup(multi); };
    const Registration registration(entry);
    if (IsSet(control.stop)) {
        if (control.refused_by_stop) control.refused_by_stop();
        response.error = "已停止";
        return response;
    }
    response.started = true;
    const BusyFlags busy(control);
    if (!multi || !easy) {
        response.error = "无法创建网络连接";
        return response;
    }
    RunHops(request, control, multi, easy, entry, response);
    if (control.progress) control.progress(0);
    if (control.status) control.status("");
    return response;
}

}  // namespace gw::net
