/*
 * Copies the limit settings onto an HttpRequest, choosing the page or the file size and time
 * together with the setting names they are reported under.
 */
#include "net/transfer_limits.h"

#include <algorithm>

namespace gw::net {

void ApplyTransferLimits(HttpRequest& request, const store::LimitSettings& limits, TransferKind kind,
                         std::int64_t already) {
    if (kind == TransferKind::page) {
        request.max_body_bytes = limits.page_bytes;
        request.body_limit_key = "page_bytes";
        request.total_seconds = limits.page_seconds;
        request.total_limit_key = "page_seconds";
    } else {
        // A resumed file gets only what is left of its size, floored at 1. With file_bytes 1000
        // and 1200 already on disk, the bound is 1.
        request.max_body_bytes = std::max<std::int64_t>(1, limits.file_bytes - already);
        request.body_limit_key = "file_bytes";
        request.total_seconds = limits.file_seconds;
        request.total_limit_key = "file_seconds";
    }
    request.slow_bytes_per_second = limits.slow_bytes_per_second;
    request.slow_seconds = limits.slow_seconds;
    request.ca_file = limits.ca_file;
    request.insecure_hosts = limits.insecure_hosts;
}

}  // namespace gw::net
