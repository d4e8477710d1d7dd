#pragma once
// Turning the bytes of a fetched page into text.
#include <string>
#include <string_view>

namespace gw::net {

// The collection rule's `charset`: how a page's bytes are read.
enum PageCharset { kCharsetDetect = 0, kCharsetUtf8 = 1, kCharsetNotUtf8 = 2 };

// UTF-8 text of a page. Detect: a meta charset of utf-8, or bytes that are valid UTF-8, give
// UTF-8; anything else is read as GB18030 (the superset of GBK) and trimmed.
std::string DecodePageText(std::string_view bytes, int charset_mode);

}  // namespace gw::net
