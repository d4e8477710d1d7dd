// Character references and escapes: what a data item's character decoding and the address
// cleaner make of the forms pages use.
#include "rules/entities.h"

#include <gtest/gtest.h>

#include <set>

namespace gw::rules {
namespace {

TEST(NamedEntityTable, HoldsTheHtml4SetInDecodingOrder) {
    const auto table = NamedEntityTable();
    ASSERT_EQ(table.size(), 252u);
    std::set<std::string_view> names;
    for (const auto& e : table) {
        EXPECT_TRUE(e.name.starts_with('&') && e.name.ends_with(';')) << e.name;
        names.insert(e.name);
    }
    EXPECT_EQ(names.size(), 252u);
    // The markup characters first, then the three families with their first and last names.
    struct Case { std::size_t index; std::string_view name; char32_t code; } cases[] = {
        {0, "&amp;", U'&'}, {1, "&quot;", U'"'}, {2, "&lt;", U'<'}, {3, "&gt;", U'>'},
        {4, "&OElig;", 0x152}, {31, "&euro;", 0x20AC},
        {32, "&fnof;", 0x192}, {155, "&diams;", 0x2666},
        {156, "&nbsp;", U' '}, {251, "&yuml;", 0xFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table[c.index].name, c.name) << c.index;
        EXPECT_EQ(table[c.index].code, c.code) << c.name;
    }
}

struct DecodeCase {
    std::string in;
    std::string out;
};

TEST(DecodeNumericEntities, Cases) {
    const DecodeCase cases[] = {
        {"&#x4E2D;&#22269;", "中国"},
        {"&#X4e2d;", "中"},
        {"&#x41;&#x4;&#9;", "A\x04\t"},
        // Beyond U+FFFF: the whole code point, not its low 16 bits.
        {"&#x1F600;", "😀"},
        {"&#128512;", "😀"},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},
        // No character: left as written.
        {"&#xD800;", "&#xD800;"},
        {"&#x110000;", "&#x110000;"},
        {"&#0;", "&#0;"},
        {"&#x1234567;", "&#x1234567;"},
        {"&#12345678;", "&#12345678;"},
        {"&#65", "&#65"},
        {"&#x;&#;", "&#x;&#;"},
        // Hexadecimal, then decimal, then named: each may complete the next.
        {"&#x26;#65;", "A"},
        {"&#38;lt;", "<"},
        {"&amp;lt;", "<"},
        {"&amp;amp;", "&amp;"},
        {"&euro;&copy;&Omega;&thetasym;", "€©Ω\u03D1"},
        {"a&nbsp;b", "a b"},
        {"&NBSP;&Amp;&unknown;&lt", "&NBSP;&Amp;&unknown;&lt"},
        {"a & b &&lt;", "a & b &<"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeNumericEntities(c.in), c.out) << c.in;
}

TEST(DecodeBackslashU, Cases) {
    const DecodeCase cases[] = {
        {"\\u4E2D\\U56fd", "中国"},
        {"\\uD83D\\uDE00", "😀"},
        {"\\uD83D", "\\uD83D"},
        {"\\uDE00\\uD83D", "\\uDE00\\uD83D"},
        {"\\u12", "\\u12"},
        {"\\u0000", "\\u0000"},
        {"C:\\users", "C:\\users"},
        {"%u4E2D", "%u4E2D"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeBackslashU(c.in), c.out) << c.in;
}

TEST(DecodeEscapedText, Cases) {
    const DecodeCase cases[] = {
        {"%u4E2D\\u56FD&#x4E2D;&#22269;", "中国中国"},
        // Percent escapes: GB18030 bytes, or UTF-8 when they form it.
        {"%D6%D0%B9%FA", "中国"},
        {"%E4%B8%AD%E5%9B%BD", "中国"},
        {"%d6%d0 %E5%9B%BD", "中 国"},
        // GBK trail bytes in the ASCII range are often left unescaped.
        {"%81@%810%810", "丂\u0080"},
        {"%uD83D%uDE00", "😀"},
        {"a+b%2B", "a b+"},
        {"&lt;%3C", "<<"},
        // A %u that is no escape stays.
        {"100%use", "100%use"},
        {"%ZZ%", "%ZZ%"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeEscapedText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace gw::rules
