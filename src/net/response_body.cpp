#include "net/response_body.h"

#include <zlib.h>

#include <algorithm>

#include "rules/text.h"

namespace gw::net {
namespace {

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

}  // namespace

bool Gunzip(std::string_view compressed, std::string& out) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
    std::string result;
    char buffer[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        result.append(buffer, sizeof buffer - stream.avail_out);
        if (status == Z_STREAM_END) {
            // Another member may follow; trailing bytes that are no member end the stream.
            if (stream.avail_in < 2 || static_cast<unsigned char>(stream.next_in[0]) != 0x1F ||
                static_cast<unsigned char>(stream.next_in[1]) != 0x8B)
                break;
            if (inflateReset(&stream) != Z_OK) break;
            continue;
        }
        if (status != Z_OK) break;
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_DATA_ERROR;  // the input ended inside a member
            break;
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return false;
    out = std::move(result);
    return true;
}

std::string DecodeResponseBody(std::string body, std::string_view content_encoding) {
    if (IsBlank(body)) return body;
    if (rules::FindText("gzip", content_encoding, false) && body.size() >= 2 &&
        static_cast<unsigned char>(body[0]) == 0x1F && static_cast<unsigned char>(body[1]) == 0x8B) {
        std::string plain;
        if (Gunzip(body, plain)) body = std::move(plain);
    }
    std::erase(body, '\0');
    return body;
}

}  // namespace gw::net
