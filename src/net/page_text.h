#pragma once
// Turning the bytes of a fetched page into text.
#include <string>
#include <string_view>

namespace gw::net {

// The collection rule's `charset`: how a page's bytes are read.
enum PageCharset { kCharsetDetect = 0, kCharsetUtf8 = 1, kCharsetNotUtf8 = 2 };

// UTF-8 text of a page. UTF-8: malformed sequences become U+FFFD. Not UTF-8: read as GB18030
// (the superset of GBK) and trimmed. Detect: a meta charset of exactly utf-8 reads as UTF-8;
// otherwise bytes that are wholly valid UTF-8 (and not blank) stay UTF-8, and anything else is
// read as not UTF-8. Every no-break space of the text becomes a plain space.
std::string DecodePageText(std::string_view bytes, int charset_mode);
// The same for bytes the caller gives up: text that is the bytes as they came takes them over
// instead of copying a page of some hundred KB.
std::string DecodePageText(std::string&& bytes, int charset_mode);

}  // namespace gw::net
