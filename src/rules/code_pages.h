#pragma once
// The publish rule's code page setting (编码转换): the bytes a value is sent as.
//
// Texts are UTF-8 inside. A page that was not UTF-8 was read as GB18030, so the bytes it came
// in are that text's GB18030 form; the settings that name a source code page (Big5, the
// Japanese ones) read those bytes again in the code page named. Settings without a UTF-8
// target send GBK (Big5 for the traditional setting), a character the code page cannot hold
// becoming "?".
#include <string>
#include <string_view>

#include "rules/types.h"

namespace gw::rules {

enum CodePageSetting {
    kCodePageNone = 0,           // 不使用: GBK
    kCodePageUtf8 = 1,           // 使用UTF-8
    kCodePageGbToBig5 = 2,       // 简体(gb2312)转繁体(big5)
    kCodePageBig5ToGb = 3,       // 繁体(big5)转简体(gb2312)
    kCodePageBig5ToUtf8 = 4,     // 繁体(big5)转繁体UTF-8
    kCodePageJisToUtf8 = 5,      // 日文(JIS)转UTF-8
    kCodePageShiftJisToUtf8 = 6, // 日文(Shift-JIS)转UTF-8
    kCodePageEucJpToUtf8 = 7,    // 日文(EUC)转UTF-8
    kCodePageGbToBig5Utf8 = 8,   // 简体(gb2312)转繁体UTF-8
    kCodePageBig5ToGbUtf8 = 9,   // 繁体(big5)转简体UTF-8
};

// The bytes to send for a value (or a parameter name, which counts as not translated). A
// translated value is already text in its own right: only its target encoding applies, and the
// settings that read a source code page again leave it as it is. An unknown setting sends GBK.
// A failing simplified/traditional table leaves the characters as they are and warns.
std::string ConvertCodePage(bool translated, int codepage, std::string_view text, const MatchHooks& hooks = {});

// The text's page bytes (its GB18030 form) read in that code page (an iconv name), as UTF-8.
std::string CodePageToUtf8(std::string_view text, const char* codepage);
// Traditional characters, as Big5 bytes (code page 950).
std::string GbToBig5(std::string_view text, const MatchHooks& hooks = {});
// The text's page bytes read as Big5, in simplified characters, as GBK bytes.
std::string Big5ToGb(std::string_view text, const MatchHooks& hooks = {});

}  // namespace gw::rules
