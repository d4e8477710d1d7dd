#pragma once
// One HTTP(S) or FTP exchange on libcurl: a multi handle with one easy handle, a wait loop that
// keeps pumping the front end, redirections followed here (so each hop is checked), progress
// and status texts, and the abort by a stop, the watchdog or AbortAllRequests.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/proxy.h"
#include "net/transfer_control.h"

namespace gw::net {

inline constexpr int kMaxRedirections = 15;

enum class HttpMethod { Get, Post };

// Every text is the bytes that go on the wire. Header values lose CR, LF and NUL here.
struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;  // http, https or ftp; nothing else is fetched
    std::string referrer;
    std::string cookie;  // sent only while the exchange stays on the site it began on
    std::string user_agent;       // left out when empty
    std::string accept;
    std::string accept_language;  // left out when empty
    bool no_cache = true;         // "Pragma: no-cache"
    bool accept_gzip = false;     // "Accept-Encoding: gzip"; the body is not decoded here
    std::string body;             // the form of a POST
    int timeout_seconds = 0;      // connect and inactivity time-out; 0 none
    ProxySpec proxy;

    // Limits, each named in the failure by its key of section limits; 0 means none.
    std::int64_t max_body_bytes = 0;  // the final answer's body; over it the exchange is cut
    std::string body_limit_key;
    int total_seconds = 0;  // the whole exchange, redirections included
    std::string total_limit_key;
    // Slower than this for slow_seconds (never less than timeout_seconds) cuts the exchange.
    int slow_bytes_per_second = 0;
    int slow_seconds = 0;

    // TLS: trust anchors instead of the system store (TransferControl::ca_file wins), and the
    // hosts whose certificate is not verified.
    std::string ca_file;
    std::vector<std::string> insecure_hosts;

    // Downloads. The exchange ends, completed, once the header of the final answer (not a
    // redirection) is in: the header probe that names a file before it is received.
    bool headers_only = false;
    // A redirection to ftp:// is not followed: the exchange ends there, not completed, with the
    // ftp address in final_url and moved_to_ftp set.
    bool stop_at_ftp = false;
    // Receives the final answer's body instead of HttpResponse::body; false aborts the exchange.
    std::function<bool(std::string_view)> body_sink;
    // ftp:// only: the log-in (never logged), active data connections, a restart offset.
    std::string ftp_user;
    std::string ftp_password;
    bool ftp_active = false;
    long long ftp_resume_from = 0;
};

// Which of the request's limits ended the exchange.
enum class LimitHit { none, body_bytes, header_bytes, total_time, too_slow };

struct HttpResponse {
    // False when the stop check refused the exchange before it began.
    bool started = false;
    // A whole answer arrived: no transport error, no abort, no cut.
    bool completed = false;
    // Cut by a stop, the watchdog or AbortAllRequests.
    bool aborted = false;
    int status = 0;  // of the last answer; 0 when none arrived
    // Bytes of the request went out: the peer may have acted on it even without an answer.
    bool request_sent = false;
    std::string body;  // of the last answer, as received (also after an error)
    std::string content_encoding;
    std::string final_url;  // the last address requested
    std::string headers;    // the header lines of the last answer, as received
    bool moved_to_ftp = false;
    int redirections = 0;
    std::string error;  // why the exchange failed, for the caller's log; empty when it did not
    LimitHit limit = LimitHit::none;
};

// Runs the exchange with the common start and end of every request: registered in
// ActiveRequests, refused when a stop is set (refused_by_stop is called), IdleSeconds,
// NetBusy and NetTimedOut set at the start and reset at the end.
HttpResponse RunExchange(const HttpRequest& request, TransferControl& control);

// Closes the FTP connections kept open between exchanges (at shutdown).
void CloseFtpConnections();

// Why the exchange failed, for the work log: the client's or our own reason, with the HTTP status
// when an answer came; empty when it did not fail.
std::string FailureCause(const HttpResponse& response);

// True for the status codes the exchange counts as failed: 400 and above except 401 and 407.
bool IsErrorStatus(int status);

}  // namespace gw::net
