/*
 * Builds and runs one HTTP exchange per call for pages, form posts and the rule's mixed GET/POST
 * mode. Each public call cleans the address with CleanUrlSlashes and reads local paths from disk
 * instead of the network. Otherwise Prepare fills an HttpRequest: it resolves the referrer,
 * optionally URL-encodes, converts wire texts to GBK and applies the settings and page transfer
 * limits. The caller then sets the proxy and runs RunExchange under the shared TransferControl.
 * Finish decodes the body and decides success. FetchDecodedPage repeats FetchPage and decodes the
 * result to text; nothing is kept between calls.
 */
#include "net/fetch.h"

#include <algorithm>

#include "net/http_client.h"
#include "net/local_path.h"
#include "net/page_text.h"
#include "net/proxy.h"
#include "net/response_body.h"
#include "net/transfer_limits.h"
#include "platform/codepage.h"
#include "rules/address.h"
#include "rules/text.h"
#include "rules/url_encoding.h"

namespace gw::net {
namespace {

// GET requests send this Accept list and POST requests send the next one; Prepare chooses between
// them by method.
constexpr const char* kPageAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
constexpr const char* kPostAccept = "text/html, application/xhtml+xml, */*";

// An empty text also counts as blank, because all_of is true on an empty range, so an empty body
// never makes a completed exchange succeed.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// Returns a view into the caller's string, so that string must outlive the result;
// FetchDecodedPage passes it straight to DecodePageText.
std::string_view TrimBytes(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

// Texts taken from rules and settings go out in the code page the sites expect.
std::string WireText(std::string_view text) { return platform::FromUtf8(text, "GBK"); }

// The request line cannot hold blanks or control bytes; everything else goes as it is.
std::string WireAddress(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Escaping runs over the GBK bytes, not the UTF-8 text: a space becomes %20, a tab %09 and DEL
    // %7F, while bytes of 0x80 and above pass unescaped.
    for (const char c : WireText(address)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// A redirection target as text: UTF-8 when it is, otherwise the GBK bytes a site sent.
std::string AddressText(const std::string& wire) {
    // A final URL that is valid UTF-8 passes unchanged; any other bytes are read as GB18030, which
    // covers GBK, so the caller always gets UTF-8 back.
    return platform::IsValidUtf8(wire) ? wire : platform::ToUtf8(wire, "GB18030");
}

// address is the encoded form when isurlencode is set, before the GBK conversion that url gets.
struct Prepared {
    HttpRequest request;
    std::string address;  // the request address as the caller gets it back
};

// address has been through CleanUrlSlashes.
Prepared Prepare(const NetContext& net, const std::string& address, const std::string& referrer,
                 const std::string& cookie, const RequestSwitches& switches, HttpMethod method) {
    Prepared p;
    // The referrer is resolved against the unencoded address and is encoded separately below, so
    // encoding the address cannot change how a relative referrer joins it.
    const std::string resolved = ResolveReferrer(address, referrer);
    p.address = switches.isurlencode ? rules::EncodeUrl(address) : address;
    HttpRequest& r = p.request;
    r.method = method;
    r.url = WireAddress(p.address);
    r.referrer = WireText(switches.isurlencode ? rules::EncodeUrl(resolved) : resolved);
    r.cookie = WireText(cookie);
    r.user_agent = WireText(net.settings.userAgent);
    r.accept_language = WireText(net.settings.acceptlan);
    r.accept = method == HttpMethod::Get ? kPageAccept : kPostAccept;
    // cachecontrol true means caching is allowed, so no_cache is its inverse.
    r.no_cache = !switches.cachecontrol;
    r.accept_gzip = switches.Compresspage;
    r.timeout_seconds = net.settings.readtimeout;
    // The page limits also apply to posts built here, since every method goes through Prepare.
    ApplyTransferLimits(r, net.settings.limits, TransferKind::page);
    return p;
}

// The body the caller gets, and whether the exchange counts as a success; cause (when given)
// says why it does not.
bool Finish(const NetContext& net, HttpResponse& response, std::string& body, std::string* cause) {
    bool too_large = false;
    const std::int64_t max_inflated = net.settings.limits.inflated_bytes;
    // The body is decoded even when the exchange failed, so a partial body still reaches the
    // caller for the log.
    body = DecodeResponseBody(std::move(response.body), response.content_encoding, max_inflated, &too_large);
    // An overlong inflated body marks the response incomplete and sets an error, which makes both
    // success branches below false.
    if (too_large) {
        response.completed = false;
        response.error = "解压后内容超过大小上限，已截断（[limits] inflated_bytes = " + std::to_string(max_inflated) +
                         " 字节）";
    }
    // A started exchange with no error succeeds even with a blank body; otherwise the answer must
    // be complete and hold non-blank bytes.
    const bool provisional = response.started && response.error.empty();
    const bool ok = provisional || (response.completed && !IsBlank(body));
    if (cause) *cause = ok ? std::string() : FailureCause(response);
    return ok;
}

// Only CR LF pairs are replaced: "a=1\r\nb=2" becomes "a=1&b=2", while a lone LF stays in the
// body.
std::string FormBody(const std::string& lines) { return rules::ReplaceAllText(lines, "\r\n", "&"); }

// Only the test trims; ReadLocal gets the untrimmed cleaned address.
bool IsLocal(const std::string& cleaned) { return rules::IsLocalAddress(rules::TrimBlanks(cleaned)); }

bool ReadLocal(const std::string& cleaned, std::string& body, std::string* cause) {
    const bool ok = ListLocalPath(cleaned, body);
    if (!ok && cause) *cause = "无法读取本地路径 " + cleaned;
    return ok;
}

}  // namespace

RequestSwitches SwitchesOf(const store::CollectionRule& rule) {
    return RequestSwitches{rule.cachecontrol, rule.Compresspage, rule.isurlencode};
}

// Every branch ends in CleanUrlSlashes, including an empty referrer, which falls back to the
// address itself.
std::string ResolveReferrer(const std::string& address, const std::string& referrer) {
    std::string resolved = referrer;
    if (resolved.empty()) {
        resolved = address;
    } else if (resolved.starts_with('/')) {
        resolved = rules::SiteRoot(address) + resolved;
    } else if (!rules::IsAbsoluteUrl(resolved)) {
        resolved = rules::BaseDir(address) + resolved;
    }
    return rules::CleanUrlSlashes(resolved);
}

HttpRequest BuildRequest(const NetContext& net, const std::string& address, const std::string& referrer,
                         const std::string& cookie, const RequestSwitches& switches, HttpMethod method) {
    return Prepare(net, address, referrer, cookie, switches, method).request;
}

bool FetchPage(const NetContext& net, std::string& address, const std::string& referrer, const std::string& cookie,
               const RequestSwitches& switches, std::string& body, int* status, std::string* cause) {
    // Outputs are reset first, so a local read or an early failure leaves status at 0 and cause
    // empty unless set below.
    body.clear();
    if (status) *status = 0;
    if (cause) cause->clear();
    const std::string cleaned = rules::CleanUrlSlashes(address);
    // A local path never reaches the network or the proxy, and status stays 0.
    if (IsLocal(cleaned)) return ReadLocal(cleaned, body, cause);

    Prepared p = Prepare(net, cleaned, referrer, cookie, switches, HttpMethod::Get);
    ConfigureProxy(p.request.proxy, net.settings, true);
    HttpResponse response = RunExchange(p.request, net.control);
    if (status) *status = response.status;
    const bool ok = Finish(net, response, body, cause);
    // The address changes only on success; without redirections it becomes the address Prepare
    // used, which is the encoded form when isurlencode is set.
    if (ok) address = response.redirections ? AddressText(response.final_url) : p.address;
    return ok;
}

bool PostForm(const NetContext& net, const std::string& address, const std::string& referrer,
              const std::string& cookie, const RequestSwitches& switches, bool use_proxy,
              const std::string& post_data, std::string& body, int& status, std::string* cause,
              bool* request_sent) {
    body.clear();
    status = 0;
    if (cause) cause->clear();
    if (request_sent) *request_sent = false;
    // Empty data returns before anything is built, with status 0 and request_sent left false.
    if (post_data.empty()) {
        if (cause) *cause = "没有要发送的数据";
        return false;
    }
    Prepared p = Prepare(net, rules::CleanUrlSlashes(address), referrer, cookie, switches, HttpMethod::Post);
    // Compression is switched off after Prepare, so the rule's Compresspage never affects a post.
    p.request.accept_gzip = false;
    p.request.body = FormBody(post_data);
    ConfigureProxy(p.request.proxy, net.settings, use_proxy);
    HttpResponse response = RunExchange(p.request, net.control);
    status = response.status;
    if (request_sent) *request_sent = response.request_sent;
    return Finish(net, response, body, cause);
}

bool FetchPageMixed(const NetContext& net, std::string& address, const std::string& referrer,
                    const std::string& cookie, const RequestSwitches& switches, const std::string& extra_post,
                    std::string& body, std::string* cause) {
    body.clear();
    if (cause) cause->clear();
    const std::string cleaned = rules::CleanUrlSlashes(address);
    if (IsLocal(cleaned)) return ReadLocal(cleaned, body, cause);
    // The query lines come first and extra_post is appended as it is; FormBody later turns their
    // CR LF pairs into "&".
    const std::string form = rules::QueryToFormLines(cleaned) + extra_post;
    // The original address is passed, not cleaned, because FetchPage cleans it itself and may
    // rewrite it.
    if (rules::TrimBlanks(form).empty()) return FetchPage(net, address, referrer, cookie, switches, body, nullptr, cause);

    Prepared p = Prepare(net, cleaned, referrer, cookie, switches, HttpMethod::Post);
    p.request.body = FormBody(form);
    ConfigureProxy(p.request.proxy, net.settings, false);
    HttpResponse response = RunExchange(p.request, net.control);
    // On 405 the post's answer is dropped and a GET replaces it; its redirected address then
    // reaches the caller.
    if (response.status == 405) return FetchPage(net, address, referrer, cookie, switches, body, nullptr, cause);
    return Finish(net, response, body, cause);
}

std::string FetchDecodedPage(const NetContext& net, const std::string& address, int charset_mode) {
    // The stop flag is cleared first so that a stop left over from earlier work does not cut off
    // these calls.
    Store(net.control.stop, false);
    const RequestSwitches switches{.cachecontrol = false, .Compresspage = true, .isurlencode = true};
    // At least one call is made: attempts 0 or less gives 1 call, attempts 2 gives 3.
    const int calls = std::max(1, net.settings.attempts + 1);
    std::string body;
    for (int call = 0; call < calls; ++call) {
        // target is refreshed on each call because FetchPage rewrites it on success; the
        // redirected address is not used here.
        std::string target = address;
        if (FetchPage(net, target, "", "", switches, body)) break;
    }
    // The body of the last call is decoded even when every call failed, so the result may be
    // partial text or empty.
    return DecodePageText(TrimBytes(body), charset_mode);
}

}  // namespace gw::net
