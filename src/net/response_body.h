#pragma once
// The content decoding every page and post answer gets before its caller sees it.
#include <cstdint>
#include <string>
#include <string_view>

namespace gw::net {

// A body that is not blank is gunzipped when Content-Encoding names gzip and it begins with
// 1F 8B, or inflated when it names deflate (with or without the zlib wrapper); a stream that does
// not decompress stays as it came. Then its NUL bytes are removed. The no-break space is left to
// DecodePageText, which sees characters rather than bytes.
// max_inflated (0: none) bounds the decompressed size: a body that would grow past it is cut
// there and too_large (when given) is set.
std::string DecodeResponseBody(std::string body, std::string_view content_encoding, std::int64_t max_inflated = 0,
                               bool* too_large = nullptr);

enum class InflateResult { ok, broken, too_large };

// The whole gzip stream (concatenated members included), at most max_out bytes of it (0: no
// bound). On too_large, out holds the first max_out bytes; on broken, out is left alone.
InflateResult Gunzip(std::string_view compressed, std::string& out, std::int64_t max_out = 0);

// A deflate stream, zlib-wrapped or raw, with the same bound.
InflateResult Inflate(std::string_view compressed, std::string& out, std::int64_t max_out = 0);

}  // namespace gw::net
