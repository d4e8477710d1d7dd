// Percent and form escapes as servers expect them: UTF-8 paths, GBK query and form values.
#include "rules/url_encoding.h"

#include <gtest/gtest.h>

namespace gw::rules {
namespace {

// One input and its expected output, shared by the table-driven tests below.
struct Case {
    std::string in;
    std::string out;
};

// Listed punctuation, ASCII letters and digits pass through. Every other byte, including each
// UTF-8 byte of 中, becomes %XX with uppercase hex.
TEST(UrlEncodeUnsafe, KeepsOnlyItsSet) {
    EXPECT_EQ(UrlEncodeUnsafe("!#$'()*,-./:=?@_azAZ09"), "!#$'()*,-./:=?@_azAZ09");
    EXPECT_EQ(UrlEncodeUnsafe("a b%&+;~[]\"中"), "a%20b%25%26%2B%3B%7E%5B%5D%22%E4%B8%AD");
    // The length 3 keeps the leading NUL in the string.
    EXPECT_EQ(UrlEncodeUnsafe(std::string("\x00\xD6\xD0", 3)), "%00%D6%D0");
}

// Form encoding turns a space into "+" and escapes , / : = ? # which UrlEncodeUnsafe leaves alone.
// Bytes are escaped one by one with no charset conversion.
TEST(FormEncode, KeepsOnlyItsSet) {
    EXPECT_EQ(FormEncode("a b&c"), "a+b%26c");
    EXPECT_EQ(FormEncode("!$'()*-.@_azAZ09"), "!$'()*-.@_azAZ09");
    EXPECT_EQ(FormEncode(",/:=?#+%~"), "%2C%2F%3A%3D%3F%23%2B%25%7E");
    EXPECT_EQ(FormEncode(std::string("\xD6\xD0\x00\x7F\xFF", 5)), "%D6%D0%00%7F%FF");
    EXPECT_EQ(FormEncode(""), "");
}

// Both hex cases decode and "+" becomes a space. A malformed escape stays as literal text, and the
// result is raw bytes.
TEST(UrlDecode, GivesTheBytes) {
    const Case cases[] = {
        {"%41%4a%4A+x", "AJJ x"},
        {"%zz%4%", "%zz%4%"},
        {"%D6%D0", "\xD6\xD0"},
        {"%00", std::string(1, '\0')},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
}

// Each run of escapes is decoded, read as UTF-8 if it is valid and otherwise as GB18030, and the
// output is UTF-8. Literal characters between runs stay, an unescaped byte may complete the last
// character of a run, and an undecodable byte becomes U+FFFD.
TEST(UrlDecodeText, ReadsEscapedRunsAsUtf8OrGb18030) {
    const Case cases[] = {
        {"%D6%D0%B9%FA", "中国"},
        {"%E4%B8%AD%E5%9B%BD", "中国"},
        {"中%E5%9B%BD+%D6%D0", "中国 中"},
        {"%E4%B8%AD1", "中1"},
        {"%81@", "丂"},
        {"%FF", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlDecodeText(c.in), c.out) << c.in;
}

// Path segments are escaped as UTF-8 and query values as GBK. Existing escapes and "+" in a
// segment are kept, and a character GBK cannot hold becomes "?". A "%" without two hex digits
// becomes %25, and a trailing bare "?" is dropped.
TEST(EncodeUrl, Cases) {
    const Case cases[] = {
        {"http://h/新闻/a b.html?q=中文&x=%20y", "http://h/%E6%96%B0%E9%97%BB/a%20b.html?q=%D6%D0%CE%C4&x=%20y"},
        // A part that already holds escapes is not encoded twice.
        {"http://h/a%20b/中.html", "http://h/a%20b/中.html"},
        {"http://h/a+b", "http://h/a+b"},
        {"http://h/s?k=a+b&v=c d", "http://h/s?k=a+b&v=c%20d"},
        // Pieces: empty ones vanish, bare words are trimmed, &amp; leaves a piece "amp;…".
        {"http://h/s?a=1&&flag& w &amp;z=2", "http://h/s?a=1&flag&w&amp%3Bz=2"},
        {"http://h/s?", "http://h/s"},
        {"http://h/s?q=😀", "http://h/s?q=?"},
        {"http://h/s?q=%zz", "http://h/s?q=%25zz"},
        {"h/a b", "h/a%20b"},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeUrl(c.in), c.out) << c.in;
}

// The query is everything after the first "?". &amp; in any case becomes "&", and later "?" stay
// in the query.
TEST(QueryOf, Cases) {
    EXPECT_EQ(QueryOf("http://h/a?x=1&amp;y=2&AMP;z=3?w"), "x=1&y=2&z=3?w");
    EXPECT_EQ(QueryOf("http://h/a"), "");
    EXPECT_EQ(QueryOf("http://h/a?"), "");
}

// One name=value line per pair, each ending in CRLF. Values are trimmed and form-encoded in GBK,
// an inner "=" is escaped, and existing escapes are kept. Bare words are dropped, &amp; separates
// pairs, and an empty or blank query gives nothing.
TEST(QueryToFormLines, Cases) {
    const Case cases[] = {
        {"http://h/s.php?kw= 中 文 &n=a b&flag&amp;p=1", "kw=%D6%D0+%CE%C4\r\nn=a+b\r\np=1\r\n"},
        {"http://h/s.php?q=%D6%D0&x=1", "q=%D6%D0\r\nx=1\r\n"},
        {"http://h/s.php?e=a=b", "e=a%3Db\r\n"},
        {"http://h/s.php? ", ""},
        {"http://h/s.php", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(QueryToFormLines(c.in), c.out) << c.in;
}

// Escapes that decode to text are decoded and "+" becomes a space. Escapes for "/", control bytes
// and dots stay escaped, and the bytes a file name cannot hold are escaped. A name made only of
// dots is escaped whole, but "...txt" is kept.
TEST(FileNameSafe, OneSafeComponent) {
    const Case cases[] = {
        {"a%2Fb:c?.jpg", "a%2Fb%3Ac%3F.jpg"},
        {"\"*<>|\\x", "%22%2A%3C%3E%7C%5Cx"},
        {"x,y.txt", "x%2Cy.txt"},
        {"%D6%D0.txt", "中.txt"},
        {"a+b.txt", "a b.txt"},
        {"..", "%2E%2E"},
        {"%2E%2E", "%2E%2E"},
        {".", "%2E"},
        {"a%00b%0A", "a%00b%0A"},
        {"...txt", "...txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNameSafe(c.in), c.out) << c.in;
}

// A.jpg loses its "?" or "#" tail. A.php?f=b.jpg and a name without a dot come back whole.
TEST(StripExtQuery, Cases) {
    const Case cases[] = {
        {"a.jpg?x=1", "a.jpg"},
        {"a.jpg#f", "a.jpg"},
        {"a.jpg?x#y", "a.jpg"},
        {"a.php?f=b.jpg", "a.php?f=b.jpg"},
        {"noext?x", "noext?x"},
        {"a.jpg", "a.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripExtQuery(c.in), c.out) << c.in;
}

// The prefixed schemes match in any case. Their payload is decoded, its frame removed, and
// trailing "/" or "&…" after the payload ignored. A payload without its frame or not decodable
// gives an empty string, and the scheme must start the text.
TEST(DecodeSpecialLink, Cases) {
    const Case cases[] = {
        // "AAhttp://x.com/中.zipZZ" written in GBK.
        {"thunder://QUFodHRwOi8veC5jb20v1tAuemlwWlo=", "http://x.com/中.zip"},
        {"Thunder://QUFodHRwOi8veC5jb20vYS56aXBaWg==/", "http://x.com/a.zip"},
        {"flashget://W0ZMQVNIR0VUXWh0dHA6Ly94LmNvbS9hLnppcFtGTEFTSEdFVF0=&abc", "http://x.com/a.zip"},
        {"qqdl://aHR0cDovL3guY29tL2Euemlw", "http://x.com/a.zip"},
        // Without its frame the payload is no address.
        {"thunder://aHR0cDovL3guY29tL2E=", ""},
        {"flashget://aHR0cDovL3guY29tL2E=", ""},
        {"thunder://!!!", ""},
        {"http://x.com/thunder://a", "http://x.com/thunder://a"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeSpecialLink(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace gw::rules
