/*
 * Maps each RuleKind to its item key, table and header marker, and tells a text's kind from the
 * marker that appears earliest. It also converts rule text files between their bytes and UTF-8
 * text, and names the columns treated as account secrets.
 */
#include "store/rule_text.h"

#include <strings.h>

#include "platform/codepage.h"
#include "rules/text.h"

namespace gw::store {
namespace {

constexpr const char* kMarkers[] = {"GW采集规则文本", "GW中间规则文本", "GW发布规则文本"};

// Indexes kMarkers by the enum's value, so the array must keep the order Collection, Intermediate,
// Publish.
const char* Marker(RuleKind kind) { return kMarkers[static_cast<int>(kind)]; }

}  // namespace

std::optional<RuleKind> RuleKindFromKey(std::string_view key) {
    if (key == "cj") return RuleKind::Collection;
    if (key == "key") return RuleKind::Intermediate;
    if (key == "post") return RuleKind::Publish;
    return std::nullopt;
}

const char* RuleKindKey(RuleKind kind) {
    switch (kind) {
        case RuleKind::Collection: return "cj";
        case RuleKind::Intermediate: return "key";
        case RuleKind::Publish: return "post";
    }
    return "";
}

const char* RuleTable(RuleKind kind) {
    switch (kind) {
        case RuleKind::Collection: return "rule_c";
        case RuleKind::Intermediate: return "rule_key";
        case RuleKind::Publish: return "rule_post";
    }
    return "";
}

std::optional<RuleKind> RuleTextKind(std::string_view text) {
    std::optional<RuleKind> first;
    std::size_t first_at = std::string_view::npos;
    for (RuleKind kind : {RuleKind::Collection, RuleKind::Intermediate, RuleKind::Publish}) {
        const std::size_t at = text.find(Marker(kind));
        // An absent marker yields npos, which never beats first_at, so a text with no marker gives
        // nothing. With several markers, the one at the lowest offset decides.
        if (at < first_at) {
            first_at = at;
            first = kind;
        }
    }
    return first;
}

bool HasRuleTextMarker(std::string_view text, RuleKind kind) {
    return text.find(Marker(kind)) != std::string_view::npos;
}

std::string ReadRuleTextFile(std::string_view bytes) { return platform::DecodeLegacyText(bytes); }

std::string RuleTextFileBytes(std::string_view text) {
    // Every CR LF and every lone CR becomes LF first so that existing CR LF pairs are not doubled:
    // "a CR LF b CR c" becomes "a LF b LF c", then "a CR LF b CR LF c".
    const std::string lf = rules::ReplaceAllText(rules::ReplaceAllText(text, "\r\n", "\n"), "\r", "\n");
    return platform::FromUtf8(rules::ReplaceAllText(lf, "\n", "\r\n"), "GB18030");
}

bool IsAccountColumn(RuleKind kind, std::string_view column) {
    static constexpr const char* kCollection[] = {"lgcookies"};
    static constexpr const char* kPublish[] = {"FTPpsw", "ftpproxypwd", "userlist", "postcookies"};
    auto in = [column](const auto& names) {
        for (const char* name : names) {
            // Exact length plus strncasecmp: "FTPPSW" matches "FTPpsw", while "ftppsw2" does not.
            if (column.size() == std::string_view(name).size() &&
                strncasecmp(column.data(), name, column.size()) == 0) {
                return true;
            }
        }
        return false;
    };
    switch (kind) {
        case RuleKind::Collection: return in(kCollection);
        case RuleKind::Intermediate: return false;
        case RuleKind::Publish: return in(kPublish);
    }
    return false;
}

}  // namespace gw::store
