// Element by element: each start tag of a name with its matching end tag, nesting counted,
// turned into UBB codes around its converted content.
#include "rules/text.h"
#include "rules/ubb.h"

namespace gw::rules {

namespace {

constexpr auto npos = std::string_view::npos;

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t FindNoCase(std::string_view text, std::string_view sub, std::size_t from) {
    if (from > text.size()) return npos;
    const std::size_t found = FindText(sub, text.substr(from), false);
    return found == 0 ? npos : from + found - 1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && FindText(prefix, text.substr(0, prefix.size()), false) == 1;
}

// "<tag" at `at` begins a start tag of exactly that name.
bool IsStartTagOf(std::string_view text, std::size_t at, std::string_view tag) {
    const std::size_t after = at + 1 + tag.size();
    return after < text.size() && (text[after] == '>' || text[after] == '=' || IsBlank(text[after]));
}

// The next start tag of that name in [from, limit), or npos.
std::size_t NextStartTag(std::string_view text, std::string_view open, std::string_view tag, std::size_t from,
                         std::size_t limit) {
    for (std::size_t at = FindNoCase(text, open, from); at != npos && at < limit; at = FindNoCase(text, open, at + 1))
        if (IsStartTagOf(text, at, tag)) return at;
    return npos;
}

// A font attribute's value: up to its closing quote, or up to the next space.
std::string FontAttribute(std::string_view options, std::string_view name) {
    const std::size_t found = FindText(name, options, false);
    if (found == 0) return {};
    std::string_view rest = options.substr(found - 1 + name.size());
    if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
        const std::size_t close = rest.find(rest.front(), 1);
        return TrimControls(rest.substr(1, close == npos ? npos : close - 1));
    }
    return TrimControls(rest.substr(0, rest.find(' ')));
}

std::string Convert(std::string_view tag, UbbConverter converter, std::string_view code, std::string_view options,
                    std::string_view inner, const MatchHooks& hooks) {
    switch (converter) {
    case UbbConverter::simple:
        if (TrimControls(inner).empty()) return {};
        return "[" + std::string(code) + "]" + WalkTags(tag, inner, converter, code, hooks) + "[/" +
               std::string(code) + "]";
    case UbbConverter::link: {
        if (inner.empty()) return {};
        std::string href = OptionValue("href", options, hooks);
        const std::string text = TrimControls(WalkTags("a", inner, converter, code, hooks));
        // A link without an address has nowhere to go: its text stays.
        if (href.empty() || StartsWithNoCase(href, "javascript:")) return text;
        std::string link_code = "url";
        if (StartsWithNoCase(href, "mailto:")) {
            link_code = "email";
            href.erase(0, 7);
        }
        return "[" + link_code + "=" + href + "]" + text + "[/" + link_code + "]";
    }
    case UbbConverter::font: {
        std::string prefix;
        std::string suffix;
        for (const auto& [attribute, ubb] : {std::pair{"face=", "font"}, {"size=", "size"}, {"color=", "color"}}) {
            const std::string value = FontAttribute(options, attribute);
            if (value.empty()) continue;
            prefix += "[" + std::string(ubb) + "=" + value + "]";
            suffix.insert(0, "[/" + std::string(ubb) + "]");
        }
        ParseStyle(options, prefix, suffix, hooks);
        return prefix + WalkTags(tag, inner, converter, code, hooks) + suffix;
    }
    case UbbConverter::block: {
        if (inner.empty()) return "\r\n";
        std::string prefix;
        std::string suffix;
        ParseStyle(options, prefix, suffix, hooks);
        if (tag == "div" || tag == "p") {
            const std::string align = OptionValue("align", options, hooks);
            const std::string lower = AsciiLower(align);
            if (lower == "left" || lower == "center" || lower == "right") {
                prefix.insert(0, "[align=" + align + "]");
                suffix += "[/align]";
            } else {
                suffix += "\r\n";
            }
        }
        return prefix + WalkTags(tag, inner, converter, code, hooks) + suffix;
    }
    }
    return {};
}

}  // namespace

std::string WalkTags(std::string_view tag, std::string_view text, UbbConverter converter, std::string_view code,
                     const MatchHooks& hooks) {
    std::string out(text);
    const std::string open = "<" + std::string(tag);
    const std::string close = "</" + std::string(tag) + ">";
    std::size_t from = 0;
    while (true) {
        const std::size_t start = FindNoCase(out, open, from);
        if (start == npos) break;
        // The ">" that ends the start tag: one inside a quoted value does not.
        std::size_t name_end = npos;
        std::size_t end_of_tag = npos;
        char quote = 0;
        char last = 0;
        for (std::size_t i = start + 1; i < out.size(); ++i) {
            const char c = out[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if ((c == '"' || c == '\'') && last == '=') {
                quote = c;
                continue;
            }
            if (c == '>') {
                end_of_tag = i;
                break;
            }
            if (name_end == npos && (c == '=' || IsBlank(c))) name_end = i;
            if (!IsBlank(c)) last = c;
        }
        if (end_of_tag == npos) break;
        if (name_end == npos) name_end = end_of_tag;
        if (FindText(tag, std::string_view(out).substr(start + 1, name_end - start - 1), false) != 1 ||
            name_end - start - 1 != tag.size()) {
            from = end_of_tag + 1;
            continue;
        }
        const std::size_t inner_start = end_of_tag + 1;
        std::size_t closing = FindNoCase(out, close, inner_start);
        if (closing == npos) break;
        // Each start tag of the same name inside takes the next end tag.
        bool closers_used_up = false;
        for (std::size_t nested = NextStartTag(out, open, tag, inner_start, closing); nested != npos;
             nested = NextStartTag(out, open, tag, nested + 1, closing)) {
            closing = FindNoCase(out, close, closing + close.size());
            if (closing == npos) {
                closers_used_up = true;
                break;
            }
        }
        if (closers_used_up) {
            from = end_of_tag + 1;
            continue;
        }
        const std::string_view options = std::string_view(out).substr(start + open.size(), end_of_tag - start - open.size());
        const std::string_view inner = std::string_view(out).substr(inner_start, closing - inner_start);
        const std::string converted = Convert(tag, converter, code, options, inner, hooks);
        out.replace(start, closing + close.size() - start, converted);
        from = start + converted.size();
    }
    return out;
}

}  // namespace gw::rules
