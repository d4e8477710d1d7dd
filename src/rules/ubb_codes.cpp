// The attribute readers of the UBB conversion: option values, style codes, and the codes of
// tables, cells and images.
#include <array>
#include <charconv>
#include <cstdio>

#include "rules/pattern.h"
#include "rules/regex.h"
#include "rules/replace.h"
#include "rules/text.h"
#include "rules/ubb.h"

namespace gw::rules {

namespace {

// Group n of the first match, or empty.
std::string FirstGroup(std::string_view pattern, std::string_view text, int group, const MatchHooks& hooks) {
    // Only the first match is read. On a miss the search is handed to ReportRegexFailure with the
    // pattern and hooks, and the caller gets an empty string, which every caller here treats as an
    // absent attribute.
    RegexSearch search(pattern, text);
    if (search.Next()) return std::string(search.group(group));
    ReportRegexFailure(search, pattern, hooks);
    return {};
}

// ASCII space plus the control characters tab through carriage return (0x09 to 0x0D).
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// True only when the whole text is decimal digits whose value is above zero. "640" passes, while
// "0", "12px", "" and a number too large for unsigned long long fail.
bool PositiveInteger(std::string_view text) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value > 0;
}

// One style property: name is the UBB code written, and has_value says whether the captured group
// 1 becomes the code's parameter after "=".
struct StyleRow {
    std::string_view name;
    bool has_value;
    std::string_view pattern;
};

// Rows are tried in this order, so codes open in this order in the prefix. Because each closer
// goes to the front of the suffix, they close in reverse. The color row is anchored to the start
// of the style, allowing one optional blank, so a background-color later in the style is not read.
constexpr std::array<StyleRow, 8> kStyleTable = {{
    {"align", true, R"(text-align:\s*(left|center|right);?)"},
    {"float", true, R"(float:\s*(left|right);?)"},
    {"color", true, R"(^(?:\s|)color:\s*([^;]+);?)"},
    {"font", true, R"(font-family:\s*([^;]+);?)"},
    {"size", true, R"(font-size:\s*(\d+(\.\d+)?(px|pt|in|cm|mm|pc|em|ex|%|));?)"},
    {"b", false, R"(font-weight:\s*(bold);?)"},
    {"i", false, R"(font-style:\s*(italic);?)"},
    {"u", false, R"(text-decoration:\s*(underline);?)"},
}};

// "color: rgb(r, g, b)" at the start of a style becomes "color:#RRGGBB".
std::string HexColours(std::string_view style, const MatchHooks& hooks) {
    // Each component that does not parse or exceeds 255 is written as FF, and the three-byte
    // buffer holds two hex digits and the terminator. Example: " color: rgb(255, 0, 16); x" gives
    // "color:#FF0010; x".
    constexpr std::string_view kRgb = R"(^(?:\s|)color:\s*rgb\((\d+),\s*(\d+),\s*(\d+)\)(;?))";
    RegexSearch search(kRgb, style);
    if (!search.Next()) {
        ReportRegexFailure(search, kRgb, hooks);
        return std::string(style);
    }
    std::string hex = "color:#";
    for (int g = 1; g <= 3; ++g) {
        unsigned value = 0;
        const std::string_view digits = search.group(g);
        if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc() || value > 255)
            value = 255;
        char buffer[3];
        std::snprintf(buffer, sizeof buffer, "%02X", value);
        hex += buffer;
    }
    hex += search.group(4);
    // The anchored match starts at the beginning of the style, so only the text after the match
    // needs to be kept, unchanged.
    return hex + std::string(style.substr(search.match().end()));
}

}  // namespace

std::string OptionValue(std::string_view attribute, std::string_view options, const MatchHooks& hooks) {
    // Most tags carry few attributes: without the name there is nothing to match.
    if (FindText(attribute, options, false) == 0) return {};
    // The lookbehind keeps the name from matching inside a longer one: for "align", "text-align="
    // and "valign=" are passed over.
    const std::string pattern = "(?<![\\w-])" + EscapePatternText(attribute) + "\\s*=\\s*";
    RegexSearch search(pattern, options);
    if (!search.Next()) {
        ReportRegexFailure(search, pattern, hooks);
        return {};
    }
    std::string_view rest = options.substr(search.match().end());
    // A quoted value runs to the same quote character, or to the end when that quote never closes.
    // Example: ` href = "a b" id=x` gives "a b", and `width=80>` gives "80".
    if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
        const std::size_t close = rest.find(rest.front(), 1);
        return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    std::size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != '>') ++end;
    return std::string(rest.substr(0, end));
}

void ParseStyle(std::string_view options, std::string& prefix, std::string& suffix, const MatchHooks& hooks) {
    // HexColours runs first, so an rgb(...) colour reaches the color code as #RRGGBB.
    const std::string style = HexColours(OptionValue("style", options, hooks), hooks);
    if (style.empty()) return;
    // Every row is tried on its own, so "font-weight:bold;text-align:center" gives prefix
    // "[align=center][b]" and suffix "[/b][/align]".
    for (const StyleRow& row : kStyleTable) {
        RegexSearch search(row.pattern, style);
        if (!search.Next()) {
            ReportRegexFailure(search, row.pattern, hooks);
            continue;
        }
        prefix += "[" + std::string(row.name);
        if (row.has_value) prefix += "=" + std::string(search.group(1));
        prefix += "]";
        suffix.insert(0, "[/" + std::string(row.name) + "]");
    }
}

std::string TableCode(std::string_view attributes, const MatchHooks& hooks) {
    // The width attribute, quoted or not, comes first; the back-reference demands the same quote
    // on both sides. A CSS width is tried only when it is absent, and "width: 80%" gives "80%".
    std::string width = FirstGroup(R"(width=(["']?)(\d{1,4}%?)(\1))", attributes, 2, hooks);
    if (width.empty()) {
        constexpr std::string_view kStyleWidth = R"(width\s?:\s?(\d{1,4})([px|%]))";
        RegexSearch search(kStyleWidth, attributes);
        if (search.Next()) width = std::string(search.group(1)) + (search.group(2) == "%" ? "%" : "");
        else ReportRegexFailure(search, kStyleWidth, hooks);
    }
    const std::string colour = FirstGroup(
        R"((?:background|background-color|bgcolor)[:=]\s*(["']?)((rgb\(\d{1,3}%?,\s*\d{1,3}%?,\s*\d{1,3}%?\))|(#[0-9a-fA-F]{3,6})|([a-zA-Z]{1,20}))(\1))",
        attributes, 2, hooks);
    // A colour takes the second slot, so a coloured table without a width gets 98%:
    // bgcolor=#ffcc00 alone gives "[table=98%,#ffcc00]".
    if (!colour.empty() && width.empty()) width = "98%";
    if (!colour.empty()) return "[table=" + width + "," + colour + "]";
    if (!width.empty()) return "[table=" + width + "]";
    return "[table]";
}

std::string CellCode(std::string_view attributes, const MatchHooks& hooks) {
    std::string colspan = FirstGroup(R"(colspan=(["']?)(\d{1,2})(\1))", attributes, 2, hooks);
    std::string rowspan = FirstGroup(R"(rowspan=(["']?)(\d{1,2})(\1))", attributes, 2, hooks);
    // Missing spans become 1 so the two-number form always has both. A width of 0 or 100% counts
    // as none, so colspan=2 width=50% gives "[td=2,1,50%]".
    if (colspan.empty()) colspan = "1";
    if (rowspan.empty()) rowspan = "1";
    const std::string width = FirstGroup(R"(width=(["']?)(\d{1,4}%?)(\1))", attributes, 2, hooks);
    if (!width.empty() && width != "0" && width != "100%") return "[td=" + colspan + "," + rowspan + "," + width + "]";
    if (colspan != "1" || rowspan != "1") return "[td=" + colspan + "," + rowspan + "]";
    return "[td]";
}

std::string ImageCode(std::string_view tag, const MatchHooks& hooks) {
    // The source is the shortest run up to the matching quote followed by a blank, "/>" or ">", so
    // src="a.png" width=10 yields a.png.
    const std::string src = FirstGroup(R"(src=(["']?)([\s\S]+?)(\1)(\s|/>|>))", tag, 2, hooks);
    if (src.empty()) return {};
    std::string width = FirstGroup(R"(width\s?:\s?(\d{1,4})px)", tag, 1, hooks);
    std::string height = FirstGroup(R"(height\s?:\s?(\d{1,4})px)", tag, 1, hooks);
    // CSS pixel sizes are preferred. When either one is missing, both are taken from the
    // attributes, so a size pair is never mixed from the two sources.
    if (width.empty() || height.empty()) {
        width = FirstGroup(R"(width=(["']?)(\d+)(\1))", tag, 2, hooks);
        height = FirstGroup(R"(height=(["']?)(\d+)(\1))", tag, 2, hooks);
    }
    // Both sizes must be positive whole numbers; width="0" or a missing height gives the plain
    // "[img]src[/img]".
    if (PositiveInteger(width) && PositiveInteger(height)) return "[img=" + width + "," + height + "]" + src + "[/img]";
    return "[img]" + src + "[/img]";
}

}  // namespace gw::rules
