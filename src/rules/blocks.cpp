// Block names are compared literally and without case (ASCII), which is what escaping the name
// into a caseless pattern amounts to, without the cost or the failure modes of a regex.
#include "rules/blocks.h"

#include <algorithm>
#include <vector>

#include "rules/text.h"

namespace gw::rules {

namespace {

constexpr std::string_view kPieceSeparator = "<%~%>";

std::string OpeningTag(std::string_view name) { return "<@" + std::string(name) + "@>"; }
std::string ClosingTag(std::string_view name) { return "<@/" + std::string(name) + "@>"; }

struct Span {
    std::size_t begin = std::string_view::npos;  // start of the opening tag
    std::size_t content = 0;                     // start of the content
    std::size_t content_end = 0;                 // start of the closing tag
    std::size_t end = 0;                         // just behind the closing tag
    bool found() const { return begin != std::string_view::npos; }
};

// The first block of that name at or after from: its first opening tag and the nearest
// closing tag behind it.
Span FindBlock(std::string_view text, std::string_view name, std::size_t from) {
    Span span;
    const std::string open = OpeningTag(name);
    const std::string close = ClosingTag(name);
    std::size_t o = FindText(open, text.substr(from), false);
    if (o == 0) return span;
    std::size_t begin = from + o - 1;
    std::size_t content = begin + open.size();
    std::size_t c = FindText(close, text.substr(content), false);
    if (c == 0) return span;
    span.begin = begin;
    span.content = content;
    span.content_end = content + c - 1;
    span.end = span.content_end + close.size();
    return span;
}

std::string RemoveBlocks(std::string_view text, std::string_view name) {
    std::string out;
    std::size_t from = 0;
    for (Span s = FindBlock(text, name, 0); s.found(); s = FindBlock(text, name, from)) {
        out.append(text.substr(from, s.begin - from));
        from = s.end;
    }
    out.append(text.substr(from));
    return out;
}

std::string_view TrimAsciiBlanks(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

// Puts the piece separator between a closing tag and the next opening tag when only line
// breaks stand between them (dropping those): the blocks of a column as written by WriteBlock.
std::string MarkBlockBoundaries(std::string_view text) {
    // Every "@>" that a run of line breaks and "<@" follow, in order. Looking for them again
    // behind every "<@/" would cost the rest of the text for each closing tag without one.
    std::vector<std::size_t> boundaries;
    for (std::size_t q = text.find("@>"); q != std::string_view::npos; q = text.find("@>", q + 1)) {
        std::size_t r = q + 2;
        while (r < text.size() && (text[r] == '\n' || text[r] == '\r')) ++r;
        if (text.substr(r, 2) == "<@") boundaries.push_back(q);
    }
    std::string out;
    std::size_t from = 0;
    std::size_t search = 0;
    while (true) {
        std::size_t p = text.find("<@/", search);
        if (p == std::string_view::npos) break;
        // The nearest "@>" whose run of line breaks is followed by "<@" ends the closing tag.
        const auto next = std::lower_bound(boundaries.begin(), boundaries.end(), p + 3);
        if (next == boundaries.end()) break;
        const std::size_t name_end = *next;
        std::size_t match_end = name_end + 2;
        while (text[match_end] == '\n' || text[match_end] == '\r') ++match_end;
        match_end += 2;
        out.append(text.substr(from, p - from));
        out.append("<@/").append(text.substr(p + 3, name_end - p - 3)).append("@>");
        out.append(kPieceSeparator).append("<@");
        from = search = match_end;
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

std::string ExtractBlock(std::string_view name, std::string_view text) {
    Span s = FindBlock(text, name, 0);
    if (!s.found()) return {};
    return std::string(text.substr(s.content, s.content_end - s.content));
}

std::string FirstBlockName(std::string_view text) {
    std::size_t open = text.find("<@");
    if (open == std::string_view::npos) return {};
    std::size_t close = text.find("@>", open + 2);
    if (close == std::string_view::npos) return {};
    return std::string(text.substr(open + 2, close - open - 2));
}

void SplitBlocks(std::string_view text, std::vector<std::string>& names, std::vector<std::string>& contents) {
    names.clear();
    contents.clear();
    if (FindText("<@", text, false) == 0) return;
    std::vector<std::string> pieces;
    SplitByText(MarkBlockBoundaries(text), kPieceSeparator, pieces);
    for (const std::string& piece : pieces) {
        std::string name = TrimBlanks(FirstBlockName(piece));
        if (name.empty()) continue;
        contents.push_back(ExtractBlock(name, piece));
        names.push_back(std::move(name));
    }
}

std::string WriteBlock(std::string_view text, std::string_view old_name, std::string_view new_name,
                       std::string_view value) {
    std::string rest = RemoveBlocks(RemoveBlocks(text, old_name), new_name);
    std::string out(TrimAsciiBlanks(rest));
    out.append("\r\n").append(OpeningTag(new_name)).append(value).append(ClosingTag(new_name));
    return std::string(TrimAsciiBlanks(out));
}

std::string RemoveBlock(std::string_view text, std::string_view name) {
    return std::string(TrimAsciiBlanks(RemoveBlocks(text, name)));
}

void SeparatorsToLinesInPlace(std::string& text) {
    ReplaceAllTextInPlace(text, kValueSeparator, "\r\n");
    ReplaceAllTextInPlace(text, "#-^-#", "");
}

}  // namespace gw::rules
