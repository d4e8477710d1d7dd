#include "net/response_body.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

std::string GzipMember(const std::string& text) {
    z_stream s{};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, text.size()) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = static_cast<uInt>(text.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

TEST(DecodeResponseBody, GzipOnlyWhenLabelledWholeAndMagic) {
    const std::string zipped = GzipMember("hello ");
    std::string truncated = zipped.substr(0, zipped.size() - 6);
    struct Case {
        std::string body, encoding, out;
    } cases[] = {
        {zipped, "gzip", "hello "},
        {zipped, "x-gzip, identity", "hello "},
        {zipped + GzipMember("world"), "gzip", "hello world"},  // two members
        {truncated, "gzip", [&] { std::string t = truncated; std::erase(t, '\0'); return t; }()},
        {std::string("\x1F\x8B\0junk", 7), "gzip", "\x1F\x8Bjunk"},
        {"plain\xC2\xA0text", "gzip", "plain\xC2\xA0text"},
        {std::string("a\0b", 3), "", "ab"},
        // A blank body is left alone, NUL bytes and all.
        {std::string(" \0 ", 3), "", std::string(" \0 ", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(gw::net::DecodeResponseBody(c.body, c.encoding), c.out) << c.encoding;
}

}  // namespace
