#include "rules/ubb.h"

#include <chrono>
#include <functional>

#include "rules/regex.h"
#include "rules/replace.h"
#include "rules/text.h"

namespace gw::rules {

namespace {

// A replacement holding $n refers to groups; any other is literal.
std::string Replace(std::string_view text, std::string_view pattern, std::string_view replacement,
                    const MatchHooks& hooks) {
    return RegexReplace(text, pattern, replacement, replacement.find('$') != std::string_view::npos, true, hooks);
}

// Every match replaced by what convert makes of it; a failed search changes nothing.
std::string ReplaceEachMatch(std::string_view text, std::string_view pattern,
                             const std::function<std::string(const RegexSearch&)>& convert, const MatchHooks& hooks) {
    RegexSearch search(pattern, text);
    std::string out;
    std::size_t copied = 0;
    while (search.Next()) {
        out.append(text.substr(copied, search.match().start() - copied));
        out.append(convert(search));
        copied = search.match().end();
    }
    if (search.status() != RegexStatus::NoMatch) {
        ReportRegexFailure(search, pattern, hooks);
        return std::string(text);
    }
    out.append(text.substr(copied));
    return out;
}

// A line break before every "<p" (any case), the tag kept as written.
std::string BreakBeforeParagraphs(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t from = 0;
    while (std::size_t found = FindText("<p", text.substr(from), false)) {
        const std::size_t at = from + found - 1;
        out.append(text.substr(from, at - from)).append("\r\n").append(text.substr(at, 2));
        from = at + 2;
    }
    out.append(text.substr(from));
    return out;
}

// An element found by plain search where its pattern, open[\s\S]*?close or (with
// through_tag_end) open[^>]*>([\s\S]*?)close, would scan from every opener to the end of a
// page whose closer is missing: the leftmost opener takes the nearest closer behind it, and
// when an opener has none behind it no later one has either. Each element becomes before +
// its content (when kept) + after. Same matches as the pattern, in time linear in the text.
std::string ReplaceDelimited(std::string_view text, std::string_view open, bool through_tag_end,
                             std::string_view close, std::string_view before = {}, std::string_view after = {},
                             bool keep_content = false) {
    constexpr auto npos = std::string_view::npos;
    auto find = [&](std::string_view sub, std::size_t from) -> std::size_t {
        if (from > text.size()) return npos;
        const std::size_t found = FindText(sub, text.substr(from), false);
        return found == 0 ? npos : from + found - 1;
    };
    std::string out;
    std::size_t copied = 0;
    while (true) {
        const std::size_t start = find(open, copied);
        if (start == npos) break;
        std::size_t content = start + open.size();
        if (through_tag_end) {
            const std::size_t tag_end = text.find('>', content);
            if (tag_end == npos) break;
            content = tag_end + 1;
        }
        const std::size_t closer = find(close, content);
        if (closer == npos) break;
        if (out.empty()) out.reserve(text.size());
        out.append(text.substr(copied, start - copied)).append(before);
        if (keep_content) out.append(text.substr(content, closer - content));
        out.append(after);
        copied = closer + close.size();
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

}  // namespace

std::string HtmlToUbb(std::string_view input, const MatchHooks& hooks) {
    if (input.size() <= 2 || input.find('<') == std::string_view::npos) return std::string(input);
    std::string t(input);
    // Each step's search has its own time budget, but a page built to make many steps scan to
    // its end from every candidate would spend all of them one after the other. The steps share
    // one budget of the same size: once it is spent, the pattern steps left are skipped (with one
    // warning) and the text goes on as it stands to the element walks and the tag removal,
    // which take time in proportion to the page.
    const auto deadline = std::chrono::steady_clock::now() + RegexLimits::ForSubject(input.size()).time;
    bool out_of_time = false;
    auto in_time = [&] {
        if (out_of_time) return false;
        if (std::chrono::steady_clock::now() < deadline) return true;
        out_of_time = true;
        if (hooks.warn) hooks.warn("UBB转换超出时间限制（time limit exceeded），其余替换步骤未执行");
        return false;
    };
    auto replace = [&](std::string_view pattern, std::string_view replacement) {
        if (in_time()) t = Replace(t, pattern, replacement, hooks);
    };
    auto replace_each = [&](std::string_view pattern, const std::function<std::string(const RegexSearch&)>& convert) {
        if (in_time()) t = ReplaceEachMatch(t, pattern, convert, hooks);
    };
    // <style[\s\S]*?<\/style> and the like, <!--[\s\S]*?-->.
    for (const auto& [open, close] : {std::pair{"<style", "</style>"}, {"<script", "</script>"},
                                      {"<noscript", "</noscript>"}, {"<select", "</select>"},
                                      {"<object", "</object>"}, {"<!--", "-->"}})
        t = ReplaceDelimited(t, open, false, close);
    for (std::string_view dropped : {R"( on[a-zA-Z]{3,16}\s*?=\s*?"[\s\S]*?")", R"( style\s*?=\s*?"[\s\S]*?")",
                                     R"( class\s*?=\s*?"[\s\S]*?")"})
        replace(dropped, "");
    replace(R"(&((#(32|127|160|173))|shy|nbsp);)", " ");
    t = TrimControls(t);
    replace(R"(<br[^\>]*>)", "\r\n");
    t = BreakBeforeParagraphs(t);

    replace_each(R"(<table([^>]*(width|background|background-color|bgcolor)[^>]*)>)",
                 [&](const RegexSearch& m) { return TableCode(m.group(1), hooks); });
    replace(R"(<table[^>]*>)", "[table]");
    replace(R"(<tr[^>]*(?:background|background-color|bgcolor)[:=]\s*(["']?)([\(\)%,#\w]+)(\1)[^>]*>)", "[tr=$2]");
    replace(R"(<tr[^>]*>)", "[tr]");
    replace(R"((<t[dh]([^>]*(left|center|right)[^>]*)>)\s*([\s\S]+?)\s*(<\/t[dh]>))", "$1[align=$3]$4[/align]$5");
    replace_each(R"(<t[dh]([^>]*(width|colspan|rowspan)[^>]*)>)",
                 [&](const RegexSearch& m) { return CellCode(m.group(1), hooks); });
    replace(R"(<t[dh][^>]*>)", "[td]");
    replace(R"(<\/t[dh]>)", "[/td]");
    replace(R"(<\/tr>)", "[/tr]");
    replace(R"(<\/table>)", "[/table]");

    replace(R"(<h([0-9]+)[^>]*>([\s\S]*)<\/h\1>)", "[size=$1]$2[/size]\r\n");
    replace(R"(<hr[^>]*>)", "[hr]");
    replace_each(R"(<img([^>]*src[^>]*)>)", [&](const RegexSearch& m) { return ImageCode(m.group(0), hooks); });
    replace(R"(<a\s+?name=(["']?)(.+?)(\1)[\s\S]*?>([\s\S]*?)<\/a>)", "$4");
    replace(R"(<div[^>]*quote[^>]*><blockquote>([\s\S]*?)<\/blockquote><\/div>([\s\S]*?)(<br[^>]*>)?)",
            "[quote]$1[/quote]");
    replace(R"(<div[^>]*blockcode[^>]*><blockquote>([\s\S]*?)<\/blockquote><\/div>([\s\S]*?)(<br[^>]*>)?)",
            "[code]$1[/code]");
    // <ol[^>]*>([\s\S]*?)<\/ol> and <ul…> to [list]$1[/list], <li[^>]*>([\s\S]*?)<\/li> to [*]$1.
    t = ReplaceDelimited(t, "<ol", true, "</ol>", "[list]", "[/list]", true);
    t = ReplaceDelimited(t, "<ul", true, "</ul>", "[list]", "[/list]", true);
    t = ReplaceDelimited(t, "<li", true, "</li>", "[*]", "", true);

    struct Walk {
        std::string_view tag;
        UbbConverter converter;
        std::string_view code;
    };
    for (const Walk& walk : {
             Walk{"b", UbbConverter::simple, "b"}, Walk{"strong", UbbConverter::simple, "b"},
             Walk{"i", UbbConverter::simple, "i"}, Walk{"em", UbbConverter::simple, "i"},
             Walk{"u", UbbConverter::simple, "u"}, Walk{"strike", UbbConverter::simple, "s"},
             Walk{"a", UbbConverter::link, ""}, Walk{"font", UbbConverter::font, ""},
             Walk{"blockquote", UbbConverter::simple, "indent"}, Walk{"div", UbbConverter::block, ""},
             Walk{"p", UbbConverter::block, ""}, Walk{"span", UbbConverter::block, ""}})
        t = WalkTags(walk.tag, t, walk.converter, walk.code, hooks);

    // Cannot scan past the next < or >: runs in any case.
    t = Replace(t, R"(<[\/\!]*?[^<>]*?>)", "", hooks);
    t = ReplaceAllTextNoCase(t, "&amp;", "&");
    t = ReplaceAllTextNoCase(t, "&nbsp;", " ");
    t = ReplaceAllTextNoCase(t, "&lt;", "<");
    return ReplaceAllTextNoCase(t, "&gt;", ">");
}

}  // namespace gw::rules
