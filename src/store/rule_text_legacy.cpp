// Rule texts written before the rule encodings changed. The schema upgrade rewrites stored rules
// at the same versions; a text of that age gets the same treatment, so an old rule means the same
// whether it arrives in an old database or as an old text.
#include "store/rule_text.h"

#include <algorithm>
#include <array>

#include "rules/blocks.h"
#include "rules/replace.h"
#include "rules/text.h"
#include "store/item_flags.h"
#include "store/loaders.h"
#include "store/old_rule_forms.h"
#include "store/rule_text_codec.h"
#include "store/versions.h"

namespace gw::store {
namespace {

using rule_text::AppendSection;
using rule_text::DecodeSection;
using rule_text::RemoveSection;
using rule_text::ReplaceSection;
using rule_text::SectionState;
using rules::TrimBlanks;

constexpr const char* kContentItem = "正文";

// The version of the text: what follows "# 版本号：" up to the next "#", trimmed.
std::string TextVersion(std::string_view text) {
    constexpr std::string_view kLabel = "# 版本号：";
    const std::size_t at = text.find(kLabel);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + kLabel.size();
    const std::size_t end = text.find('#', from);
    if (end == std::string_view::npos) return {};
    return TrimBlanks(text.substr(from, end - from));
}

bool OlderThan(std::string_view version, std::string_view than) { return CompareVersions(than, version) > 0; }

// The decoded values of sections; nothing when one of them is damaged, which the import reports.
template <std::size_t N>
std::optional<std::array<std::string, N>> Values(std::string_view text, const std::array<const char*, N>& columns) {
    std::array<std::string, N> values;
    for (std::size_t i = 0; i < N; ++i) {
        auto section = DecodeSection(text, columns[i]);
        if (section.state == SectionState::Damaged) return std::nullopt;
        values[i] = std::move(section.value);
    }
    return values;
}

// Before 2.4.5 paralist held lines "item=parameter" and para1 lines "parameter=value"; now
// paralist names the parameters and paralistvalue holds one value template per parameter.
std::string ConvertPublishText(std::string text) {
    const auto v = Values<4>(text, {"paralist", "para1", "replyfield", "paralistvalue"});
    if (!v) return text;
    const auto& [paralist, para1, replyfield, paralistvalue] = *v;
    std::optional<ConvertedPublishParams> params = ConvertOldPublishParams(paralist, para1, paralistvalue);
    if (!params) return text;
    if (replyfield == kContentItem) {
        text = ReplaceSection(text, "replyfield", "[replyfield][/replyfield]");
    } else if (!replyfield.empty()) {
        AddReplyParameter(*params, replyfield);
        text = ReplaceSection(text, "replyfield", rule_text::EncodeSection("replyfield", kOldReplyParameter));
    }
    text = ReplaceSection(text, "paralist", rule_text::EncodeSection("paralist", TrimBlanks(params->names)));
    while (DecodeSection(text, "paralistvalue").state != SectionState::Absent) text = RemoveSection(text, "paralistvalue");
    return AppendSection(text, "paralistvalue", params->values);
}


// Before 2.4 only the content item could be paged, on the page that lists it: that page becomes
// spfrompage, and the content item's options gain the fields up to "paged", which is set.
std::string ConvertCollectionText(std::string text) {
    const auto v = Values<4>(text, {"spfrompage", "pagesitem", "subpageflag", "userparaflag"});
    if (!v) return text;
    const auto& [spfrompage, pagesitem, subpageflag, userparaflag] = *v;
    if (spfrompage.empty() && pagesitem.find(kContentItem) != std::string::npos) {
        const std::string page = PageListingContent(pagesitem);
        if (!page.empty()) text = AppendSection(RemoveSection(text, "spfrompage"), "spfrompage", page);
    }
    if (subpageflag != "0") {
        const std::string value = ContentFlagsWithPaging(rules::ExtractBlock(kContentItem, userparaflag));
        const std::string flags =
            rules::RegexReplace(userparaflag, "<@正文@>[\\s\\S]*?<@/正文@>", OldFormBlock(kContentItem, value), false, true);
        if (!flags.empty()) text = AppendSection(RemoveSection(text, "userparaflag"), "userparaflag", flags);
    }
    return text;
}

// Before 2.4.19 an automatic list had columns of its own; now it is a line of Urllist with a
// step tag.
std::string FoldAutomaticList(std::string text) {
    const auto v = Values<6>(text, {"autolist", "urlautolist", "autoliststart", "autolistend", "autostep", "urllist"});
    if (!v) return text;
    const auto& [autolist, pattern, start, end, step, urllist] = *v;
    const std::string on = rules::AsciiLower(TrimBlanks(autolist));
    if (on.empty() || on == "false" || on == "0") return text;
    const std::string tag = "<%s=noloop," + start + "," + end + "," + step + "," + start + "%>";
    const std::string url = rules::ReplaceAllTextNoCase(TrimBlanks(pattern), "<%listid%>", tag);
    return ReplaceSection(text, "urllist", rule_text::EncodeSection("urllist", TrimBlanks(urllist) + "\r\n" + url));
}

}  // namespace

std::string ConvertOldRuleText(RuleKind kind, std::string_view text) {
    const std::string version = TextVersion(text);
    std::string out(text);
    if (kind == RuleKind::Publish && OlderThan(version, "2.4.5")) out = ConvertPublishText(std::move(out));
    if (kind == RuleKind::Collection) {
        if (OlderThan(version, "2.4.5")) out = ConvertCollectionText(std::move(out));
        if (OlderThan(version, "2.4.19")) out = FoldAutomaticList(std::move(out));
        // Rules of older versions never forced SSL; only new rules start with it.
        if (OlderThan(version, "2.6") && DecodeSection(out, "usessl").state == SectionState::Absent) {
            out = AppendSection(out, "usessl", "False");
        }
    }
    return out;
}

}  // namespace gw::store
