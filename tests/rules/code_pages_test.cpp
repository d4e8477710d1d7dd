/*
 * Tests what ConvertCodePage sends for each code page number, with its translate flag off and on,
 * plus the GB/Big5 helpers. Expected byte strings are built with platform::FromUtf8 into a named
 * encoding. Input as a non-UTF-8 page would hold it is built with AsPageText.
 */
#include "rules/code_pages.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace gw::rules {
namespace {

using platform::FromUtf8;
using platform::ToUtf8;

// A page that was not UTF-8 was read as GB18030: what its text holds inside.
std::string AsPageText(const std::string& bytes) {
    // Text that is valid UTF-8 passes through. Other bytes are read as GB18030, matching how the
    // comment above says a non-UTF-8 page ends up.
    return platform::IsValidUtf8(bytes) ? bytes : ToUtf8(bytes, "GB18030");
}

TEST(ConvertCodePage, WhatGoesOnTheWire) {
    // CP950 bytes reread as GB18030, the form such a page takes in memory.
    const std::string big5_page = AsPageText(FromUtf8("繁體中文", "CP950"));
    const std::string japanese = "日本語のテキスト";
    const struct {
        int codepage;
        std::string text;
        std::string untranslated, translated;
    } cases[] = {
        {0, "中文abc", FromUtf8("中文abc", "GBK"), FromUtf8("中文abc", "GBK")},
        {0, "a😀", "a?", "a?"},
        {1, "中文😀", "中文😀", "中文😀"},
        {2, "简体中文", FromUtf8("簡體中文", "CP950"), FromUtf8("簡體中文", "CP950")},
        {8, "简体中文", "簡體中文", "简体中文"},
        {8, "头发", "頭發", "头发"},  // character by character, no phrases
        {3, big5_page, FromUtf8("繁体中文", "GBK"), FromUtf8(big5_page, "GBK")},
        {4, big5_page, "繁體中文", big5_page},
        {9, big5_page, "繁体中文", big5_page},
        {5, AsPageText(FromUtf8(japanese, "ISO-2022-JP")), japanese, AsPageText(FromUtf8(japanese, "ISO-2022-JP"))},
        {6, AsPageText(FromUtf8(japanese, "CP932")), japanese, AsPageText(FromUtf8(japanese, "CP932"))},
        {7, AsPageText(FromUtf8(japanese, "EUC-JP")), japanese, AsPageText(FromUtf8(japanese, "EUC-JP"))},
        {42, "中", FromUtf8("中", "GBK"), FromUtf8("中", "GBK")},
    };
    // Each row runs with both flag values. Where the two expectations differ, the flag matters for
    // that code page. Unlisted number 42 behaves like 0, and on 0 a character outside GBK becomes
    // "?".
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertCodePage(false, c.codepage, c.text), c.untranslated) << c.codepage << " " << c.text;
        EXPECT_EQ(ConvertCodePage(true, c.codepage, c.text), c.translated) << c.codepage << " " << c.text;
    }
}

TEST(CodePageRoutines, Big5AndGb) {
    // Per these checks, GbToBig5 takes UTF-8 and returns CP950 bytes, Big5ToGb goes back from page
    // text to GBK bytes, and CodePageToUtf8 leaves plain ASCII unchanged.
    EXPECT_EQ(GbToBig5("后来"), FromUtf8("後來", "CP950"));
    EXPECT_EQ(Big5ToGb(AsPageText(FromUtf8("後來", "CP950"))), FromUtf8("后来", "GBK"));
    EXPECT_EQ(CodePageToUtf8(AsPageText(FromUtf8("正體", "BIG5")), "CP950"), "正體");
    EXPECT_EQ(CodePageToUtf8("plain", "CP932"), "plain");
}

}  // namespace
}  // namespace gw::rules
