#pragma once
// The limits of Gleanwright.ini applied to one request: a page (or post) and a file each have
// their own size and total time; slowness and certificates are the same for both.
#include <cstdint>

#include "net/http_client.h"
#include "store/limit_settings.h"

namespace gw::net {

enum class TransferKind { page, file };

// already: bytes of a file that are on disk from an earlier attempt and count against its size.
void ApplyTransferLimits(HttpRequest& request, const store::LimitSettings& limits, TransferKind kind,
                         std::int64_t already = 0);

}  // namespace gw::net
