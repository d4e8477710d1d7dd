#pragma once
// Conversions between UTF-8, which every text inside the program is, and the code pages that
// pages, form values and old files arrive in. Code page names are iconv's (GB18030, GBK, BIG5,
// CP950, CP932, EUC-JP, ISO-2022-JP, UTF-8).
#include <optional>
#include <string>
#include <string_view>

namespace gw::platform {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// UTF-8 with every malformed sequence replaced by U+FFFD; never fails.
std::string LenientUtf8(std::string_view bytes);
// Bytes of a code page to UTF-8; a byte sequence the code page does not define becomes U+FFFD.
std::string ToUtf8(std::string_view bytes, const char* codepage);
// UTF-8 to a code page; a character it cannot hold becomes "?". Malformed UTF-8 input is
// taken leniently first.
std::string FromUtf8(std::string_view text, const char* codepage);
// Files the program once wrote in the system code page: UTF-8 when they carry a BOM (dropped)
// or are valid UTF-8, GB18030 otherwise.
std::string DecodeLegacyText(std::string_view bytes);

}  // namespace gw::platform
