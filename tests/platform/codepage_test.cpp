#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace gw::platform {
namespace {

TEST(CodePage, Utf8Validity) {
    struct Case { std::string bytes; bool valid; } cases[] = {
        {"plain ascii", true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true},          // 中文
        {"\xF0\x9F\x98\x80", true},                  // U+1F600
        {"\xD6\xD0\xCE\xC4", false},                 // 中文 in GBK
        {"\xC0\xAF", false},                         // overlong '/'
        {"\xED\xA0\x80", false},                     // surrogate
        {"\xE4\xB8", false},                         // truncated
        {"\xF4\x90\x80\x80", false},                 // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(CodePage, LenientUtf8ReplacesOnlyTheBadBytes) {
    EXPECT_EQ(LenientUtf8("a\xFF" "b\xE4\xB8\xAD"), "a\xEF\xBF\xBD" "b\xE4\xB8\xAD");
}

// Markup is skipped eight bytes at a time: a bad byte must be found wherever it falls in or
// after such a stretch, and the stretches around it must come through whole.
TEST(CodePage, BadBytesAfterLongAsciiStretches) {
    const std::string ascii = "0123456789abcdefghij";
    const std::string bad = "\xFF";
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string zhong = "\xE4\xB8\xAD";
    for (std::size_t n = 0; n <= ascii.size(); ++n) {
        const std::string head = ascii.substr(0, n);
        EXPECT_TRUE(IsValidUtf8(head + zhong + ascii)) << n;
        EXPECT_FALSE(IsValidUtf8(head + bad + ascii)) << n;
        EXPECT_FALSE(IsValidUtf8(ascii + head + "\xE4\xB8")) << n;
        EXPECT_EQ(LenientUtf8(head + bad + zhong + bad + bad + ascii), head + fffd + zhong + fffd + fffd + ascii) << n;
        EXPECT_EQ(LenientUtf8(ascii + head + "\xE4\xB8"), ascii + head + fffd + fffd) << n;
        EXPECT_EQ(LenientUtf8(head + zhong), head + zhong) << n;
    }
    EXPECT_EQ(LenientUtf8(""), "");
}

// Three-byte sequences take a short path; its edges must agree with the full check.
TEST(CodePage, ThreeByteSequenceEdges) {
    struct Case { std::string bytes; bool valid; } cases[] = {
        {"\xE0\xA0\x80", true},  {"\xE0\x80\x80", false}, {"\xE1\x80\x80", true},  {"\xEC\xBF\xBF", true},
        {"\xED\x9F\xBF", true},  {"\xED\xA0\x80", false}, {"\xEE\x80\x80", true},  {"\xEF\xBF\xBF", true},
        {"\xE4\xB8\x41", false}, {"\xE4\x41\x80", false}, {"\xE4\xC0\x80", false}, {"\xEF\xBF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(LenientUtf8(c.bytes) == c.bytes, c.valid) << c.bytes;
    }
}

TEST(CodePage, GbkRoundTripAndUnmappable) {
    EXPECT_EQ(ToUtf8("\xD6\xD0\xCE\xC4", "GB18030"), "中文");
    EXPECT_EQ(FromUtf8("中文", "GBK"), "\xD6\xD0\xCE\xC4");
    // GBK has no emoji and no Hangul: each character becomes one "?".
    EXPECT_EQ(FromUtf8("a\xF0\x9F\x98\x80한b", "GBK"), "a??b");
    EXPECT_EQ(FromUtf8("€", "GBK"), "\x80");
    EXPECT_EQ(ToUtf8("\xA4\xA4\xA4\xE5", "BIG5"), "中文");
    EXPECT_EQ(ToUtf8("a\xFF", "GB18030"), "a\xEF\xBF\xBD");
}

// ASCII stretches are copied and only the characters between them converted: every stretch
// of either kind, at either end, with unmappable and malformed input between, comes out whole.
TEST(CodePage, FromUtf8AcrossAsciiStretches) {
    struct Case { std::string text; const char* codepage; std::string bytes; } cases[] = {
        {"", "GBK", ""},
        {"plain <p class=\"x\">ascii</p>", "GBK", "plain <p class=\"x\">ascii</p>"},
        {"中文", "gbk", "\xD6\xD0\xCE\xC4"},
        {"a中b文c", "GBK", "a\xD6\xD0" "b\xCE\xC4" "c"},
        {"0123456789中0123456789文", "GB18030", "0123456789\xD6\xD0" "0123456789\xCE\xC4"},
        {"中\xF0\x9F\x98\x80文 한", "GBK", "\xD6\xD0?\xCE\xC4 ?"},
        {"a\xFF中", "GBK", "a?\xD6\xD0"},
        {"中a\xED\xA0\x80" "b文\xE4\xB8", "GBK", "\xD6\xD0" "a???b\xCE\xC4??"},
        {"\xC0\xAF中\xF4\x90\x80\x80", "GBK", "??\xD6\xD0????"},
        {"中\xE4", "GB18030", "\xD6\xD0\x84" "1\xA4" "7"},
        {"x中文y", "BIG5", "x\xA4\xA4\xA4\xE5y"},
        {"x中y", "CP932", "x\x92\x86y"},
    };
    // Twice: the second time the characters come from what the first looked up.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.text, c.codepage), c.bytes) << c.text << " " << c.codepage;
    // Characters of four GB18030 bytes, below U+FFFF and above it.
    for (const std::string text : {"a\xE0\xA0\x80" "b", "\xEF\xBF\xBD中", "\xF0\x9F\x98\x80"})
        EXPECT_EQ(ToUtf8(FromUtf8(text, "GB18030"), "GB18030"), text) << text;
    // Many characters that come out longer than they went in (¥: two bytes in, four out).
    std::string longer;
    for (int i = 0; i < 200; ++i) longer += "¥¥中a";
    EXPECT_EQ(ToUtf8(FromUtf8(longer, "GB18030"), "GB18030"), longer);
    // A code page with shift states starts every conversion afresh.
    const std::string first = FromUtf8("日本", "ISO-2022-JP");
    EXPECT_EQ(FromUtf8("日本", "ISO-2022-JP"), first);
    EXPECT_EQ(ToUtf8(first, "ISO-2022-JP"), "日本");
}

TEST(CodePage, LegacyFilesReadAsUtf8OrGb18030) {
    EXPECT_EQ(DecodeLegacyText("\xEF\xBB\xBF规则"), "规则");
    EXPECT_EQ(DecodeLegacyText("规则"), "规则");
    EXPECT_EQ(DecodeLegacyText("\xB9\xE6\xD4\xF2"), "规则");
}

}  // namespace
}  // namespace gw::platform
