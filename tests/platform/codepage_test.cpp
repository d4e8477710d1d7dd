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

TEST(CodePage, GbkRoundTripAndUnmappable) {
    EXPECT_EQ(ToUtf8("\xD6\xD0\xCE\xC4", "GB18030"), "中文");
    EXPECT_EQ(FromUtf8("中文", "GBK"), "\xD6\xD0\xCE\xC4");
    // GBK has no emoji and no Hangul: each character becomes one "?".
    EXPECT_EQ(FromUtf8("a\xF0\x9F\x98\x80한b", "GBK"), "a??b");
    EXPECT_EQ(FromUtf8("€", "GBK"), "\x80");
    EXPECT_EQ(ToUtf8("\xA4\xA4\xA4\xE5", "BIG5"), "中文");
    EXPECT_EQ(ToUtf8("a\xFF", "GB18030"), "a\xEF\xBF\xBD");
}

TEST(CodePage, LegacyFilesReadAsUtf8OrGb18030) {
    EXPECT_EQ(DecodeLegacyText("\xEF\xBB\xBF规则"), "规则");
    EXPECT_EQ(DecodeLegacyText("规则"), "规则");
    EXPECT_EQ(DecodeLegacyText("\xB9\xE6\xD4\xF2"), "规则");
}

}  // namespace
}  // namespace gw::platform
