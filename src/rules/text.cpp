#include "rules/text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gw::rules {

namespace {

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";  // U+3000

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Bytes that markup is full of: a poor place to look for a text from. So are the first bytes of
// UTF-8 characters (E4-E9 start most Chinese ones); the bytes after them spread over 64 values.
bool CommonInMarkup(char c) {
    return c == '<' || c == '>' || c == ' ' || c == '"' || c == '=' || c == '/' || c == '\r' || c == '\n' ||
           c == '\t' || static_cast<unsigned char>(c) >= 0xC0;
}

#if defined(__SSE2__)
// The places from `from` on where sub's first and last bytes both stand (ASCII letters in either
// case when folding), sixteen places at a time; sub is compared whole at those. Two bytes a
// fixed distance apart seldom both match by chance, even when each alone is all over the page.
template <typename Equal>
std::size_t FindByEnds(std::string_view text, std::string_view sub, std::size_t from, bool fold, const Equal& equal_at) {
    const std::size_t k = sub.size() - 1;
    const std::size_t last = text.size() - sub.size();
    // A letter is compared with its 0x20 bit set on both sides: only its two cases then match.
    const auto probe = [fold](char c, __m128i& value, __m128i& mask) {
        const bool letter = fold && IsAsciiLetter(c);
        value = _mm_set1_epi8(letter ? static_cast<char>(c | 0x20) : c);
        mask = _mm_set1_epi8(letter ? 0x20 : 0);
    };
    __m128i first;
    __m128i first_mask;
    __m128i end;
    __m128i end_mask;
    probe(sub[0], first, first_mask);
    probe(sub[k], end, end_mask);
    const char* const base = text.data();
    std::size_t p = from;
    // Both loads stay inside text: the last place read is p + 15 + k <= last + k.
    for (; p + 15 <= last; p += 16) {
        const __m128i head = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p)), first_mask);
        const __m128i tail = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p + k)), end_mask);
        auto bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, end))));
        while (bits != 0) {
            const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(bits));
            if (equal_at(at)) return at;
            bits &= bits - 1;
        }
    }
    // The last places, and short texts, one at a time: the two ends first.
    const auto same = [fold](char a, char b) { return fold ? FoldAscii(a) == FoldAscii(b) : a == b; };
    for (; p <= last; ++p)
        if (same(base[p], sub[0]) && same(base[p + k], sub[k]) && equal_at(p)) return p;
    return std::string_view::npos;
}
#endif

// Byte position of sub in text at or after from, npos when absent. Pages are searched over and
// over: the search jumps (memchr) between occurrences of one byte of sub, one that markup seldom
// holds where there is one, and compares the rest there. A sub made only of bytes markup is full
// of, or of letters to fold, is looked for by its two ends at once where the machine allows.
std::size_t FindFrom(std::string_view text, std::string_view sub, std::size_t from, bool case_sensitive) {
    if (sub.empty() || from > text.size() || text.size() - from < sub.size()) return std::string_view::npos;
    // Folding only changes ASCII letters: without one in sub, the plain comparison is the same.
    const bool fold = !case_sensitive && std::any_of(sub.begin(), sub.end(), IsAsciiLetter);
    const std::size_t last = text.size() - sub.size();
    const auto equal_at = [&text, &sub, fold](std::size_t p) {
        if (!fold) return std::memcmp(text.data() + p, sub.data(), sub.size()) == 0;
        for (std::size_t k = 0; k < sub.size(); ++k)
            if (FoldAscii(text[p + k]) != FoldAscii(sub[k])) return false;
        return true;
    };
    // A letter is no anchor when folding: it stands for two bytes.
    std::size_t anchor = std::string_view::npos;
    for (std::size_t k = 0; k < sub.size(); ++k) {
        if (IsAsciiLetter(sub[k])) continue;
        if (anchor == std::string_view::npos) anchor = k;
        if (!CommonInMarkup(sub[k])) {
            anchor = k;
            break;
        }
    }
    if (anchor == std::string_view::npos && !fold) anchor = 0;
#if defined(__SSE2__)
    if (sub.size() >= 2 && (anchor == std::string_view::npos || CommonInMarkup(sub[anchor])))
        return FindByEnds(text, sub, from, fold, equal_at);
#endif
    if (anchor != std::string_view::npos) {
        const char* const begin = text.data();
        const char* const end = begin + last + anchor + 1;
        for (const char* q = begin + from + anchor; q < end;) {
            q = static_cast<const char*>(std::memchr(q, sub[anchor], static_cast<std::size_t>(end - q)));
            if (!q) break;
            const auto p = static_cast<std::size_t>(q - begin) - anchor;
            if (equal_at(p)) return p;
            ++q;
        }
        return std::string_view::npos;
    }
    // Letters only, folded: candidates by the first byte in either case.
    const char first = FoldAscii(sub[0]);
    const char first_upper = static_cast<char>(first - 'a' + 'A');
    for (std::size_t p = from; p <= last; ++p) {
        const char c = text[p];
        if ((c == first || c == first_upper) && equal_at(p)) return p;
    }
    return std::string_view::npos;
}

std::string ReplaceAll(std::string_view source, std::string_view old_text, std::string_view new_text,
                       bool case_sensitive) {
    if (old_text.empty()) return std::string(source);
    // One search over the source: the places found are kept for the copy, which is made once at
    // its final size.
    std::vector<std::size_t> found;
    for (std::size_t p = FindFrom(source, old_text, 0, case_sensitive); p != std::string_view::npos;
         p = FindFrom(source, old_text, p + old_text.size(), case_sensitive))
        found.push_back(p);
    if (found.empty()) return std::string(source);
    std::string out;
    out.reserve(source.size() - found.size() * old_text.size() + found.size() * new_text.size());
    std::size_t from = 0;
    for (const std::size_t p : found) {
        out.append(source.substr(from, p - from));
        out.append(new_text);
        from = p + old_text.size();
    }
    out.append(source.substr(from));
    return out;
}

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void SplitByText(std::string_view text, std::string_view separator, std::vector<std::string>& list) {
    list.clear();
    if (text.empty() || separator.empty()) return;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t p = text.find(separator, from);
        std::size_t end = p == std::string_view::npos ? text.size() : p;
        if (end > from) list.emplace_back(text.substr(from, end - from));
        if (p == std::string_view::npos) break;
        from = p + separator.size();
    }
}

std::size_t FindText(std::string_view sub, std::string_view text, bool case_sensitive) {
    std::size_t p = FindFrom(text, sub, 0, case_sensitive);
    return p == std::string_view::npos ? 0 : p + 1;
}

std::size_t CountText(std::string_view sub, std::string_view text, bool case_sensitive) {
    std::size_t count = 0;
    for (std::size_t p = FindFrom(text, sub, 0, case_sensitive); p != std::string_view::npos;
         p = FindFrom(text, sub, p + sub.size(), case_sensitive))
        ++count;
    return count;
}

std::string ReplaceAllText(std::string_view source, std::string_view old_text, std::string_view new_text) {
    return ReplaceAll(source, old_text, new_text, true);
}

void ReplaceAllTextInPlace(std::string& text, std::string_view old_text, std::string_view new_text) {
    if (FindFrom(text, old_text, 0, true) != std::string_view::npos) text = ReplaceAll(text, old_text, new_text, true);
}

// Folds ASCII letters only: a byte table that also folded high bytes would merge different
// Chinese characters, whose UTF-8 bytes are all above 0x7F.
std::string ReplaceAllTextNoCase(std::string_view source, std::string_view old_text, std::string_view new_text) {
    return ReplaceAll(source, old_text, new_text, false);
}

std::string TrimControls(std::string_view text) { return std::string(TrimControlsView(text)); }

std::string WithoutLineControls(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != '\f' && c != '\n' && c != '\r' && c != '\t' && c != '\v') out += c;
    return out;
}


std::string_view BlankTrimmed(std::string_view text) {
    auto blank_at_front = [&](std::string_view t) -> std::size_t {
        if (t.empty()) return 0;
        if (static_cast<unsigned char>(t.front()) <= 32) return 1;
        return t.starts_with(kFullWidthSpace) ? kFullWidthSpace.size() : 0;
    };
    auto blank_at_back = [&](std::string_view t) -> std::size_t {
        if (t.empty()) return 0;
        if (static_cast<unsigned char>(t.back()) <= 32) return 1;
        return t.ends_with(kFullWidthSpace) ? kFullWidthSpace.size() : 0;
    };
    while (std::size_t n = blank_at_front(text)) text.remove_prefix(n);
    while (std::size_t n = blank_at_back(text)) text.remove_suffix(n);
    return text;
}

std::string TrimBlanks(std::string_view text) { return std::string(BlankTrimmed(text)); }

std::string TrimQuestionMarks(std::string_view text) {
    std::size_t first = text.find_first_not_of('?');
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of('?');
    return std::string(text.substr(first, last - first + 1));
}

bool ContainsAnyWord(std::string_view text, std::string_view words) {
    std::vector<std::string> list;
    SplitByText(words, " ", list);
    for (const std::string& word : list) {
        std::string w = ReplaceAllTextNoCase(word, "<%space%>", " ");
        if (FindText(w, text, false) != 0) return true;
    }
    return false;
}

std::string CollapseSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (IsAsciiSpace(text[i])) {
            out.push_back(' ');
            while (i < text.size() && IsAsciiSpace(text[i])) ++i;
        } else {
            out.push_back(text[i++]);
        }
    }
    out = ReplaceAllText(out, kFullWidthSpace, " ");
    return ReplaceAllTextNoCase(out, "&nbsp;", " ");
}

std::string CleanFetchedText(std::string_view text) {
    if (text.find('\0') == std::string_view::npos) return ReplaceAllText(text, "\xC2\xA0", " ");
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\0') out.push_back(c);
    return ReplaceAllText(out, "\xC2\xA0", " ");
}

std::string SqlQuote(std::string_view text) { return ReplaceAllText(text, "'", "''"); }

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = FoldAscii(c);
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AsciiLower(text.substr(0, prefix.size())) == AsciiLower(prefix);
}

std::string_view TrimControlsView(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

}  // namespace gw::rules
