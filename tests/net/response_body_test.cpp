/*
 * Checks that DecodeResponseBody inflates a body only when its encoding names gzip, the bytes open
 * with the gzip magic and the stream is whole, joining concatenated members into one text. Any
 * other body comes back with its NUL bytes removed, except a blank one, which is returned
 * untouched.
 */
#include "net/response_body.h"

#include <gtest/gtest.h>

#include "support/gzip.h"

namespace {

using gwtest::Gzip;

TEST(DecodeResponseBody, GzipOnlyWhenLabelledWholeAndMagic) {
    const std::string zipped = Gzip("hello ");
    // Dropping the last six bytes cuts into the gzip trailer, so the stream is incomplete and must
    // not be inflated.
    std::string truncated = zipped.substr(0, zipped.size() - 6);
    struct Case {
        std::string body, encoding, out;
    } cases[] = {
        {zipped, "gzip", "hello "},
        {zipped, "x-gzip, identity", "hello "},
        {zipped + Gzip("world"), "gzip", "hello world"},  // two members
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
