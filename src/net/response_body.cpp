/*
 * Decompresses response bodies with zlib. DecodeResponseBody picks gzip or deflate from
 * Content-Encoding and the body's first bytes, then strips NUL bytes. Gunzip and Inflate share one
 * inflate loop that differs only in window bits and in whether concatenated gzip members are
 * followed. The loop collects output through a 64 KiB buffer and stops at the byte bound, at the
 * stream end, or on an error.
 */
#include "net/response_body.h"

#include <zlib.h>

#include <algorithm>

#include "rules/text.h"

namespace gw::net {
namespace {

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

bool IsGzipMagic(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// The zlib wrapper's two header bytes: deflate method, and a check sum that divides by 31.
bool HasZlibHeader(std::string_view bytes) {
    if (bytes.size() < 2) return false;
    const auto cmf = static_cast<unsigned char>(bytes[0]);
    const auto flg = static_cast<unsigned char>(bytes[1]);
    // Worked example: 78 9C gives method 8, and 0x789C = 30876 = 31 × 996, so it passes and the
    // stream is read as zlib-wrapped.
    return (cmf & 0x0F) == 8 && (cmf * 256 + flg) % 31 == 0;
}

// Inflates with the given window bits; gzip members may follow one another.
InflateResult InflateStream(std::string_view compressed, std::string& out, std::int64_t max_out, int window_bits,
                            bool gzip_members) {
    z_stream stream{};
    if (inflateInit2(&stream, window_bits) != Z_OK) return InflateResult::broken;
    std::string result;
    char buffer[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    bool too_large = false;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof buffer - stream.avail_out;
        // Only the part up to max_out is kept. With max_out 100, 80 bytes held and 64 produced, 20
        // bytes are appended and the result is too_large.
        if (max_out > 0 && static_cast<std::int64_t>(result.size() + produced) > max_out) {
            result.append(buffer, static_cast<size_t>(max_out) - result.size());
            too_large = true;
            break;
        }
        result.append(buffer, produced);
        if (status == Z_STREAM_END) {
            // Another member may follow; trailing bytes that are no member end the stream.
            if (!gzip_members || stream.avail_in < 2 ||
                !IsGzipMagic(std::string_view(reinterpret_cast<const char*>(stream.next_in), 2)))
                break;
            if (inflateReset(&stream) != Z_OK) break;
            continue;
        }
        if (status != Z_OK) break;
        // The input is used up while output room remained, so zlib needed more bytes than there
        // are and the member is truncated.
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_DATA_ERROR;  // the input ended inside a member
            break;
        }
    }
    inflateEnd(&stream);
    if (too_large) {
        out = std::move(result);
        return InflateResult::too_large;
    }
    // Any end other than Z_STREAM_END, a truncated member included, leaves out untouched.
    if (status != Z_STREAM_END) return InflateResult::broken;
    out = std::move(result);
    return InflateResult::ok;
}

}  // namespace

InflateResult Gunzip(std::string_view compressed, std::string& out, std::int64_t max_out) {
    // Adding 16 to MAX_WBITS makes zlib expect the gzip header and trailer.
    return InflateStream(compressed, out, max_out, 16 + MAX_WBITS, true);
}

InflateResult Inflate(std::string_view compressed, std::string& out, std::int64_t max_out) {
    // Negative window bits make zlib read a raw deflate stream with no header.
    return InflateStream(compressed, out, max_out, HasZlibHeader(compressed) ? MAX_WBITS : -MAX_WBITS, false);
}

std::string DecodeResponseBody(std::string body, std::string_view content_encoding, std::int64_t max_inflated,
                               bool* too_large) {
    if (too_large) *too_large = false;
    if (IsBlank(body)) return body;
    InflateResult result = InflateResult::broken;
    std::string plain;
    // Without the magic bytes, a gzip label falls through to the deflate test. A body that matches
    // neither keeps result broken and passes unchanged.
    if (rules::FindText("gzip", content_encoding, false) && IsGzipMagic(body)) {
        result = Gunzip(body, plain, max_inflated);
    } else if (rules::FindText("deflate", content_encoding, false)) {
        result = Inflate(body, plain, max_inflated);
    }
    // On too_large, the cut output still replaces the body.
    if (result != InflateResult::broken) body = std::move(plain);
    if (result == InflateResult::too_large && too_large) *too_large = true;
    // Looked for with memchr first: a page seldom holds one.
    if (body.find('\0') != std::string::npos) std::erase(body, '\0');
    return body;
}

}  // namespace gw::net
