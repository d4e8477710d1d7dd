#include "net/page_text.h"

#include "platform/codepage.h"
#include "rules/match.h"
#include "rules/text.h"

#include <utility>

namespace gw::net {
namespace {

std::string AnsiText(std::string_view bytes) {
    return platform::ToUtf8(rules::TrimControlsView(bytes), "GB18030");
}

// The declaration needs "<meta ", then "content=", then "charset=" in that order. Without them
// the lazy pattern would walk the whole page from every <meta to find nothing.
bool MayDeclareCharset(std::string_view bytes) {
    std::size_t at = rules::FindText("<meta ", bytes, false);
    if (at == 0) return false;
    const std::size_t content = rules::FindText("content=", bytes.substr(at - 1 + 6), false);
    if (content == 0) return false;
    at = at - 1 + 6 + content - 1 + 8;
    return rules::FindText("charset=", bytes.substr(at), false) != 0;
}

// owner, when given, holds the bytes and may be taken over by a result that is the bytes as they are.
std::string Decode(std::string_view bytes, int charset_mode, std::string* owner) {
    const auto as_utf8 = [bytes, owner] {
        if (owner && platform::IsValidUtf8(bytes)) return std::move(*owner);
        return platform::LenientUtf8(bytes);
    };
    if (charset_mode == kCharsetUtf8) return as_utf8();
    if (charset_mode == kCharsetNotUtf8) return AnsiText(bytes);

    const std::string declared =
        MayDeclareCharset(bytes)
            ? rules::AsciiLower(rules::RegexFirstCapture(
                  R"(<meta [\s\S]*?content=[\s\S]*?charset=([\w-]+?)(?:"|'| |/>|>))", bytes, false))
            : std::string();
    if (declared == "utf-8") return as_utf8();
    // Valid UTF-8 stays UTF-8: the text keeps every character, also those GBK has none for.
    if (platform::IsValidUtf8(bytes) && !rules::TrimControlsView(bytes).empty())
        return owner ? std::move(*owner) : std::string(bytes);
    return AnsiText(bytes);
}

// The no-break space is replaced in the text, not in the bytes, where C2 A0 can be part of a
// GBK character.
std::string CleanText(std::string text) {
    // Most pages have neither: the decoded text then needs no second copy.
    if (text.find('\0') == std::string::npos && text.find("\xC2\xA0") == std::string::npos) return text;
    return rules::CleanFetchedText(text);
}

}  // namespace

std::string DecodePageText(std::string_view bytes, int charset_mode) {
    return CleanText(Decode(bytes, charset_mode, nullptr));
}

std::string DecodePageText(std::string&& bytes, int charset_mode) {
    return CleanText(Decode(bytes, charset_mode, &bytes));
}

}  // namespace gw::net
