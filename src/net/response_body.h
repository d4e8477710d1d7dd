#pragma once
// The content decoding every page and post answer gets before its caller sees it.
#include <string>
#include <string_view>

namespace gw::net {

// A body that is not blank is gunzipped when Content-Encoding names gzip and it begins with
// 1F 8B (a stream that does not decompress stays as it came); then its NUL bytes are removed.
// The no-break space is left to DecodePageText, which sees characters rather than bytes.
std::string DecodeResponseBody(std::string body, std::string_view content_encoding);

// The whole gzip stream (concatenated members included), or nothing when it is broken.
bool Gunzip(std::string_view compressed, std::string& out);

}  // namespace gw::net
