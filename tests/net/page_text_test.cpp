#include "net/page_text.h"

#include <gtest/gtest.h>

namespace gw::net {
namespace {

TEST(DecodePageText, ByCharsetMode) {
    const std::string gbk_page = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\xD6\xD0\xCE\xC4 ";
    const std::string utf8_page = "<html>中文</html>";
    struct Case { std::string bytes; int mode; std::string text; } cases[] = {
        {gbk_page, kCharsetDetect, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">中文"},
        {utf8_page, kCharsetDetect, utf8_page},
        // A declared utf-8 page is read leniently even when a byte is broken.
        {"<meta content=\"text/html; charset=UTF-8\">\xFF", kCharsetDetect,
         "<meta content=\"text/html; charset=UTF-8\">\xEF\xBF\xBD"},
        // Declared gb2312 but pure ASCII: the same text either way.
        {"<meta content=\"text/html; charset=gb2312\">abc", kCharsetDetect,
         "<meta content=\"text/html; charset=gb2312\">abc"},
        {"  \xD6\xD0\r\n", kCharsetNotUtf8, "中"},
        {"  中\r\n", kCharsetUtf8, "  中\r\n"},
        {"a\xFF" "b", kCharsetUtf8, "a\xEF\xBF\xBD" "b"},
        {"", kCharsetDetect, ""},
        // The no-break space is replaced in the text; in GBK bytes C2 A0 is the character 聽.
        {"a\xC2\xA0" "b", kCharsetDetect, "a b"},
        {"a\xC2\xA0" "b", kCharsetUtf8, "a b"},
        {"\xD6\xD0\xC2\xA0", kCharsetDetect, "中聽"},
        {"\xD6\xD0\xC2\xA0", kCharsetNotUtf8, "中聽"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodePageText(c.bytes, c.mode), c.text) << c.bytes;
        // Bytes handed over come out the same.
        EXPECT_EQ(DecodePageText(std::string(c.bytes), c.mode), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace gw::net
