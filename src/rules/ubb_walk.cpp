// Element by element: each start tag of a name with its matching end tag, nesting counted,
// turned into UBB codes around its converted content.
//
// Pages nest elements hundreds of thousands deep and run to tens of megabytes, so the walk
// keeps its own stack of open elements instead of recursing, writes its output front to back
// instead of splicing it into the text, and finds each end tag through one index of the text's
// start and end tags instead of counting them again at every level.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "rules/text.h"
#include "rules/ubb.h"

namespace gw::rules {

namespace {

constexpr auto npos = std::string_view::npos;

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsControl(char c) { return static_cast<unsigned char>(c) <= 32; }
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (at > text.size() || text.size() - at < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (Fold(text[at + k]) != Fold(word[k])) return false;
    return true;
}

// The first "<tag" (any case) in [from, limit), or npos.
std::size_t FindNoCase(std::string_view text, std::string_view sub, std::size_t from, std::size_t limit) {
    if (from >= limit) return npos;
    const std::size_t found = FindText(sub, text.substr(from, limit - from), false);
    return found == 0 ? npos : from + found - 1;
}

// Where the start tags ("<tag" and a blank, "=" or ">") and end tags ("</tag>") of one name
// stand. The end tag that closes a start tag is the first one behind it at which the count of
// start tags minus end tags since the start tag has not grown: with the balance of every end
// tag known, that is one binary search.
class TagIndex {
public:
    TagIndex(std::string_view text, std::string_view tag) {
        long balance = 0;
        if (text.empty()) return;
        for (const char* p = text.data(); (p = static_cast<const char*>(
                                               std::memchr(p, '<', text.data() + text.size() - p)));
             ++p) {
            const std::size_t at = static_cast<std::size_t>(p - text.data());
            const std::size_t after = at + 1 + tag.size();
            if (EqualsNoCase(text, at + 1, tag) && after < text.size() &&
                (text[after] == '>' || text[after] == '=' || IsBlank(text[after]))) {
                opens_.push_back(at);
                ++balance;
            } else if (at + 1 < text.size() && text[at + 1] == '/' && EqualsNoCase(text, at + 2, tag) &&
                       at + 2 + tag.size() < text.size() && text[at + 2 + tag.size()] == '>') {
                by_balance_[balance].push_back(closers_.size());
                closers_.push_back(at);
                balances_.push_back(balance);
                --balance;
            }
        }
    }

    static constexpr std::size_t kNone = npos;       // no end tag at all before the limit
    static constexpr std::size_t kUsedUp = npos - 1;  // end tags, but all taken by nested start tags

    // The end tag matching a start tag whose content begins at `inner`, among the end tags
    // before `limit`.
    std::size_t Closer(std::size_t inner, std::size_t limit) const {
        const std::size_t first = static_cast<std::size_t>(
            std::lower_bound(closers_.begin(), closers_.end(), inner) - closers_.begin());
        if (first == closers_.size() || closers_[first] >= limit) return kNone;
        const long level = Balance(inner);
        std::size_t k = first;
        if (balances_[first] > level) {
            // Balances fall by at most one from one end tag to the next, so the first end tag
            // at or below the level is the first one exactly at it.
            const auto it = by_balance_.find(level);
            if (it == by_balance_.end()) return kUsedUp;
            const auto next = std::lower_bound(it->second.begin(), it->second.end(), first);
            if (next == it->second.end()) return kUsedUp;
            k = *next;
        }
        return closers_[k] < limit ? closers_[k] : kUsedUp;
    }

private:
    // Start tags minus end tags before a position.
    long Balance(std::size_t at) const {
        const auto opens = std::lower_bound(opens_.begin(), opens_.end(), at) - opens_.begin();
        const auto closers = std::lower_bound(closers_.begin(), closers_.end(), at) - closers_.begin();
        return static_cast<long>(opens - closers);
    }

    std::vector<std::size_t> opens_;
    std::vector<std::size_t> closers_;
    std::vector<long> balances_;  // the balance just before each end tag
    std::unordered_map<long, std::vector<std::size_t>> by_balance_;
};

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

// The converted text, written front to back. A link's text loses its leading and trailing
// blanks: leading ones are never written (skip_blanks), trailing ones are taken back when the
// link ends.
class Output {
public:
    explicit Output(std::size_t size_hint) { text_.reserve(size_hint + size_hint / 8); }
    void Write(std::string_view piece) {
        if (skip_blanks_) {
            while (!piece.empty() && IsControl(piece.front())) piece.remove_prefix(1);
            if (piece.empty()) return;
            skip_blanks_ = false;
        }
        text_.append(piece);
    }
    void DropTrailingBlanks() {
        while (!text_.empty() && IsControl(text_.back())) text_.pop_back();
    }
    bool skip_blanks() const { return skip_blanks_; }
    void set_skip_blanks(bool skip) { skip_blanks_ = skip; }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
    bool skip_blanks_ = false;
};

// An element whose content is being walked: the text [pos, limit) still to go, and what to
// write when it ends.
struct OpenElement {
    std::size_t pos = 0;
    std::size_t limit = 0;
    std::string suffix;
    bool trims = false;              // a link: its text is trimmed
    bool skip_when_empty = false;    // the skip state to restore when the text wrote nothing
};

// What one element turns into around its content: prefix, then the walked content (unless
// `descend` is false), then suffix.
struct Conversion {
    std::string prefix;
    std::string suffix;
    bool descend = true;
    bool link = false;
    bool wrapped = false;  // a link written as [url=...] or [email=...]
};

Conversion Convert(std::string_view tag, UbbConverter converter, std::string_view code, std::string_view options,
                   std::string_view inner, const MatchHooks& hooks) {
    Conversion c;
    switch (converter) {
    case UbbConverter::simple:
        if (TrimControls(inner).empty()) {
            c.descend = false;
            return c;
        }
        c.prefix = "[" + std::string(code) + "]";
        c.suffix = "[/" + std::string(code) + "]";
        return c;
    case UbbConverter::link: {
        if (inner.empty()) {
            c.descend = false;
            return c;
        }
        c.link = true;
        std::string href = OptionValue("href", options, hooks);
        // A link without an address has nowhere to go: its text stays.
        if (href.empty() || StartsWithNoCase(href, "javascript:")) return c;
        std::string link_code = "url";
        if (StartsWithNoCase(href, "mailto:")) {
            link_code = "email";
            href.erase(0, 7);
        }
        c.wrapped = true;
        c.prefix = "[" + link_code + "=" + href + "]";
        c.suffix = "[/" + link_code + "]";
        return c;
    }
    case UbbConverter::font:
        for (const auto& [attribute, ubb] : {std::pair{"face=", "font"}, {"size=", "size"}, {"color=", "color"}}) {
            const std::string value = FontAttribute(options, attribute);
            if (value.empty()) continue;
            c.prefix += "[" + std::string(ubb) + "=" + value + "]";
            c.suffix.insert(0, "[/" + std::string(ubb) + "]");
        }
        ParseStyle(options, c.prefix, c.suffix, hooks);
        return c;
    case UbbConverter::block: {
        if (inner.empty()) {
            c.prefix = "\r\n";
            c.descend = false;
            return c;
        }
        ParseStyle(options, c.prefix, c.suffix, hooks);
        if (tag == "div" || tag == "p") {
            const std::string align = OptionValue("align", options, hooks);
            const std::string lower = AsciiLower(align);
            if (lower == "left" || lower == "center" || lower == "right") {
                c.prefix.insert(0, "[align=" + align + "]");
                c.suffix += "[/align]";
            } else {
                c.suffix += "\r\n";
            }
        }
        return c;
    }
    }
    c.descend = false;
    return c;
}

// The ">" that ends the start tag at `start` (one inside a quoted value does not), and where
// its name ends; npos when the text up to limit has none.
struct StartTag {
    std::size_t name_end = npos;
    std::size_t end = npos;
};

StartTag ScanStartTag(std::string_view text, std::size_t start, std::size_t limit) {
    StartTag tag;
    char quote = 0;
    char last = 0;
    for (std::size_t i = start + 1; i < limit; ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if ((c == '"' || c == '\'') && last == '=') {
            quote = c;
            continue;
        }
        if (c == '>') {
            tag.end = i;
            break;
        }
        if (tag.name_end == npos && (c == '=' || IsBlank(c))) tag.name_end = i;
        if (!IsBlank(c)) last = c;
    }
    if (tag.end != npos && tag.name_end == npos) tag.name_end = tag.end;
    return tag;
}

}  // namespace

std::string WalkTags(std::string_view tag, std::string_view text, UbbConverter converter, std::string_view code,
                     const MatchHooks& hooks) {
    const std::string open = "<" + std::string(tag);
    const std::size_t close_size = tag.size() + 3;  // "</tag>"
    const TagIndex index(text, tag);
    Output out(text.size());
    std::vector<OpenElement> stack;
    stack.push_back({0, text.size(), {}, false, false});
    // The element on top of the stack is done: what is left of its text goes out as it is.
    auto finish = [&](std::size_t upto_limit_from) {
        OpenElement& e = stack.back();
        out.Write(text.substr(upto_limit_from, e.limit - upto_limit_from));
        if (e.trims) {
            if (out.skip_blanks()) out.set_skip_blanks(e.skip_when_empty);
            else out.DropTrailingBlanks();
        }
        const std::string suffix = std::move(e.suffix);
        stack.pop_back();
        out.Write(suffix);
    };
    std::size_t steps = 0;
    while (!stack.empty()) {
        if (hooks.yield && ++steps % 4096 == 0) hooks.yield();
        OpenElement& e = stack.back();
        const std::size_t start = FindNoCase(text, open, e.pos, e.limit);
        if (start == npos) {
            finish(e.pos);
            continue;
        }
        const StartTag start_tag = ScanStartTag(text, start, e.limit);
        if (start_tag.end == npos) {
            finish(e.pos);
            continue;
        }
        const std::size_t inner_start = start_tag.end + 1;
        if (start_tag.name_end - start - 1 != tag.size()) {
            out.Write(text.substr(e.pos, inner_start - e.pos));
            e.pos = inner_start;
            continue;
        }
        const std::size_t closing = index.Closer(inner_start, e.limit);
        if (closing == TagIndex::kNone) {
            finish(e.pos);
            continue;
        }
        if (closing == TagIndex::kUsedUp) {
            // Each start tag of the same name inside has taken an end tag: this one stays as
            // written and the walk goes on inside it.
            out.Write(text.substr(e.pos, inner_start - e.pos));
            e.pos = inner_start;
            continue;
        }
        out.Write(text.substr(e.pos, start - e.pos));
        e.pos = closing + close_size;
        const std::string_view options = text.substr(start + open.size(), start_tag.end - start - open.size());
        const std::string_view inner = text.substr(inner_start, closing - inner_start);
        Conversion c = Convert(tag, converter, code, options, inner, hooks);
        if (!c.descend) {
            out.Write(c.prefix);
            continue;
        }
        const bool skip_before = out.skip_blanks();
        out.Write(c.prefix);
        OpenElement inside{inner_start, closing, std::move(c.suffix), c.link, false};
        if (c.link) {
            inside.skip_when_empty = c.wrapped ? false : skip_before;
            out.set_skip_blanks(true);
        }
        stack.push_back(std::move(inside));
    }
    return out.Take();
}

}  // namespace gw::rules
