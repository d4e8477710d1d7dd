#pragma once
// Pages, form posts and the mixed GET/POST mode: one exchange per call, built afresh from the
// caller's arguments, the collection rule's switches and the global settings. Bodies are the
// bytes received (gunzipped as the server said, NUL bytes removed); DecodePageText makes text.
//
// The address decides TLS (https://); local paths and file: addresses are read from disk, so
// callers pass only addresses the user typed or links that rules::IsFetchableFromPage allows.
#include <string>

#include "net/http_client.h"
#include "net/transfer_control.h"
#include "store/records.h"
#include "store/settings.h"

namespace gw::net {

// What every request reads besides its own arguments.
struct NetContext {
    const store::Settings& settings;
    TransferControl& control;
};

// The collection rule's switches of a request.
struct RequestSwitches {
    bool cachecontrol = false;  // caching allowed: no "Pragma: no-cache"
    bool Compresspage = false;  // offer gzip
    bool isurlencode = false;   // address and referrer through EncodeUrl
};
RequestSwitches SwitchesOf(const store::CollectionRule& rule);

// The Referer of a request: the address itself when empty, the site root + referrer when it
// begins with /, the address's folder + referrer when it has no scheme.
std::string ResolveReferrer(const std::string& address, const std::string& referrer);

// A GET through the proxy of Settings. True when the answer was whole and not an error status,
// or when any whole answer has a body that is not blank (an error page is text too); a transfer
// cut by a stop, the watchdog or the network fails even when part of the body arrived (the part
// stays in body, for the log). On success the address becomes the final one, after
// redirections. status (when given) receives the HTTP status of the last answer, 0 when none;
// cause (when given) why the fetch failed (the client's reason or the limit it ran into, with the
// status when an answer came), empty on success. A body over Settings.limits.page_bytes, or over
// inflated_bytes once decompressed, is cut off and fails.
bool FetchPage(const NetContext& net, std::string& address, const std::string& referrer, const std::string& cookie,
               const RequestSwitches& switches, std::string& body, int* status = nullptr,
               std::string* cause = nullptr);

// A form post; every CR LF of the data becomes "&", and empty data fails without a request.
// Never asks for compression. The status of the answer is returned in every case (0 when none);
// request_sent (when given) tells whether the request went out at all.
bool PostForm(const NetContext& net, const std::string& address, const std::string& referrer,
              const std::string& cookie, const RequestSwitches& switches, bool use_proxy,
              const std::string& post_data, std::string& body, int& status, std::string* cause = nullptr,
              bool* request_sent = nullptr);

// The rule's mixed mode: the query (and the extra data) posted to the full address without any
// proxy; a GET (FetchPage) when there is no query, or when the post is answered with 405. The
// address changes only through that GET.
bool FetchPageMixed(const NetContext& net, std::string& address, const std::string& referrer,
                    const std::string& cookie, const RequestSwitches& switches, const std::string& extra_post,
                    std::string& body, std::string* cause = nullptr);

// The request every page, post and download builds from its arguments (address already through
// CleanUrlSlashes): wire texts in GBK, referrer resolved, switches and Settings applied; no proxy.
HttpRequest BuildRequest(const NetContext& net, const std::string& address, const std::string& referrer,
                         const std::string& cookie, const RequestSwitches& switches, HttpMethod method);

// Clears the stop flag, fetches until one call succeeds or Settings.attempts + 1 calls have
// failed (no referrer or cookie, compressed, address encoded), and decodes the trimmed body.
std::string FetchDecodedPage(const NetContext& net, const std::string& address, int charset_mode);

}  // namespace gw::net
