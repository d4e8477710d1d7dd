/*
 * Turns a UTF-8 value into the bytes that the publish rule's code page setting asks for. The
 * settings that name a source code page first recover the page's bytes through their GB18030 form
 * and then decode them again in that page. The simplified/traditional mapping passes through
 * Mapped, which warns and keeps the characters unchanged when the table fails.
 */
#include "rules/code_pages.h"

#include "platform/chinese_convert.h"
#include "platform/codepage.h"

namespace gw::rules {

namespace {

constexpr const char* kNarrow = "GBK";
constexpr const char* kPageBytes = "GB18030";  // how a page that is not UTF-8 was read
constexpr const char* kBig5 = "CP950";

// map returns the converted text or fills error. On failure the input comes back unchanged, so a
// conversion never loses a value.
std::string Mapped(std::optional<std::string> (*map)(std::string_view, std::string*), std::string_view text,
                   const MatchHooks& hooks) {
    std::string error;
    if (auto mapped = map(text, &error)) return std::move(*mapped);
    if (hooks.warn) hooks.warn("简繁转换失败：" + error);
    return std::string(text);
}

std::string Traditional(std::string_view text, const MatchHooks& hooks) {
    return Mapped(platform::SimplifiedToTraditional, text, hooks);
}

std::string SimplifiedFromBig5(std::string_view text, const MatchHooks& hooks) {
    return Mapped(platform::TraditionalToSimplified, CodePageToUtf8(text, kBig5), hooks);
}

}  // namespace

// FromUtf8 to GB18030 rebuilds the bytes that the page arrived as. ToUtf8 then reads those same
// bytes as codepage.
std::string CodePageToUtf8(std::string_view text, const char* codepage) {
    return platform::ToUtf8(platform::FromUtf8(text, kPageBytes), codepage);
}

std::string GbToBig5(std::string_view text, const MatchHooks& hooks) {
    return platform::FromUtf8(Traditional(text, hooks), kBig5);
}

std::string Big5ToGb(std::string_view text, const MatchHooks& hooks) {
    return platform::FromUtf8(SimplifiedFromBig5(text, hooks), kNarrow);
}

std::string ConvertCodePage(bool translated, int codepage, std::string_view text, const MatchHooks& hooks) {
    switch (codepage) {
    case kCodePageUtf8: return std::string(text);
    case kCodePageGbToBig5: return GbToBig5(text, hooks);
    // A translated value is already text, so only its GBK encoding applies. Reading it again as
    // Big5 would garble it.
    case kCodePageBig5ToGb: return translated ? platform::FromUtf8(text, kNarrow) : Big5ToGb(text, hooks);
    case kCodePageGbToBig5Utf8: return translated ? std::string(text) : Traditional(text, hooks);
    case kCodePageBig5ToUtf8: return translated ? std::string(text) : CodePageToUtf8(text, kBig5);
    case kCodePageBig5ToGbUtf8: return translated ? std::string(text) : SimplifiedFromBig5(text, hooks);
    case kCodePageJisToUtf8: return translated ? std::string(text) : CodePageToUtf8(text, "ISO-2022-JP");
    case kCodePageShiftJisToUtf8: return translated ? std::string(text) : CodePageToUtf8(text, "CP932");
    case kCodePageEucJpToUtf8: return translated ? std::string(text) : CodePageToUtf8(text, "EUC-JP");
    // This case covers kCodePageNone (0) and any unknown number.
    default: return platform::FromUtf8(text, kNarrow);
    }
}

}  // namespace gw::rules
