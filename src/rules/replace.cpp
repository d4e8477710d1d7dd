/*
 * Builds replaced strings from the matches of a RegexSearch. RegexReplaceEach walks the matches,
 * copies the subject between them, and expands one template per match through ExpandReplacement,
 * which reads groups and subject from the search's current match. RegexReplace escapes its
 * replacement so it can use the same walk.
 */
#include "rules/replace.h"

#include <algorithm>

#include "rules/regex.h"

namespace gw::rules {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Upper and Lower differ only on ASCII letters, so this is true for A-Z, a-z and 0-9 and false for
// every byte of a multibyte UTF-8 character.
bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || Upper(c) != Lower(c); }

// Case changes touch ASCII letters only; the bytes of other characters pass unchanged.
std::string ChangeCase(std::string_view text, char how) {
    std::string out(text);
    switch (how) {
    case 'U':
        for (char& c : out) c = Upper(c);
        break;
    case 'L':
        for (char& c : out) c = Lower(c);
        break;
    case 'F':
        for (char& c : out) c = Lower(c);
        if (!out.empty()) out[0] = Upper(out[0]);
        break;
    case 'I': {
        bool word_start = true;
        for (char& c : out) {
            c = word_start ? Upper(c) : Lower(c);
            // An apostrophe does not start a new word, so "o'neil mcDONALD" becomes "O'neil
            // Mcdonald"; any other byte that is not an ASCII letter or digit does start one.
            word_start = !IsAsciiAlnum(c) && c != '\'';
        }
        break;
    }
    }
    return out;
}

// Reads a group number at t[i]: one digit, or two when that number took part in the match.
// Returns the number of characters read (0 when there is no digit).
std::size_t ReadGroupNumber(std::string_view t, std::size_t i, int highest, int& group) {
    if (i >= t.size() || !IsDigit(t[i])) return 0;
    group = t[i] - '0';
    // A second digit joins only when the two-digit group took part: with highest 3, "$12" is group
    // 1 followed by a literal 2; with highest 12 it is group 12.
    if (i + 1 < t.size() && IsDigit(t[i + 1])) {
        int two = group * 10 + (t[i + 1] - '0');
        if (two <= highest) {
            group = two;
            return 2;
        }
    }
    return 1;
}

int NamedOrNumberedGroup(std::string_view ref, const RegexSearch& search) {
    if (ref.empty()) return -1;
    bool digits = true;
    for (char c : ref) digits = digits && IsDigit(c);
    if (!digits) return search.GroupNumber(ref);
    // Digit strings longer than four give -1, like an unknown name, which keeps std::stoi within
    // int range.
    if (ref.size() > 4) return -1;
    return std::stoi(std::string(ref));
}

}  // namespace

std::string ExpandReplacement(std::string_view t, const RegexSearch& search) {
    const RegexMatch& m = search.match();
    const std::string_view subject = search.subject();
    auto group = [&](int n) { return search.group(n); };
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if ((c != '$' && c != '\\') || i + 1 >= t.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const char d = t[i + 1];
        int n = 0;
        // Digit references are read first and work after both '$' and '\', so "$1" and "\1" mean
        // the same.
        if (std::size_t len = ReadGroupNumber(t, i + 1, m.highest, n)) {
            out.append(group(n));
            i += 1 + len;
            continue;
        }
        switch (d) {
        case '&': out.append(group(0)); i += 2; continue;
        case '`': out.append(subject.substr(0, m.start())); i += 2; continue;
        // The end offset is clamped to the subject size so substr cannot throw.
        case '\'': out.append(subject.substr(std::min(m.end(), subject.size()))); i += 2; continue;
        case '+': out.append(m.highest > 0 ? group(m.highest) : std::string_view()); i += 2; continue;
        default: break;
        }
        if (c == '$') {
            if (d == '_') {
                out.append(subject);
                i += 2;
                continue;
            }
            if (d == '$') {
                out.push_back('$');
                i += 2;
                continue;
            }
            if (d == '{') {
                std::size_t close = t.find('}', i + 2);
                // Without a closing brace the '$' is copied and what follows is read as plain
                // text.
                if (close != std::string_view::npos) {
                    out.append(group(NamedOrNumberedGroup(t.substr(i + 2, close - i - 2), search)));
                    i = close + 1;
                    continue;
                }
            }
        } else {
            if (d == '\\' || d == '$') {
                out.push_back(d);
                i += 2;
                continue;
            }
            if (d == 'g' && i + 2 < t.size() && t[i + 2] == '<') {
                std::size_t close = t.find('>', i + 3);
                if (close != std::string_view::npos) {
                    out.append(group(NamedOrNumberedGroup(t.substr(i + 3, close - i - 3), search)));
                    i = close + 1;
                    continue;
                }
            }
            const char how = Upper(d);
            if (how == 'U' || how == 'L' || how == 'F' || how == 'I') {
                if (std::size_t len = ReadGroupNumber(t, i + 2, m.highest, n)) {
                    out.append(ChangeCase(group(n), how));
                    i += 2 + len;
                    continue;
                }
            }
        }
        out.push_back(c);  // not a reference: the character stands for itself
        ++i;
    }
    return out;
}

std::string RegexReplaceEach(std::string_view subject, std::string_view pattern,
                             const std::function<std::string()>& next_replacement, bool all,
                             const MatchHooks& hooks) {
    if (pattern.empty()) return std::string(subject);
    RegexSearch search(pattern, subject);
    std::string out;
    // Most rules take out or change a little of a long value: one buffer, not a doubling series.
    out.reserve(subject.size());
    std::size_t copied = 0;
    while (search.Next()) {
        // When a match starts before the previous one ended, clamping to copied keeps bytes from
        // being copied twice and the length from wrapping.
        const std::size_t start = std::max(search.match().start(), copied);
        out.append(subject.substr(copied, start - copied));
        // next_replacement is called once per match, so a caller can hand each match a different
        // template.
        out.append(ExpandReplacement(next_replacement(), search));
        copied = std::max(search.match().end(), copied);
        if (!all) break;
    }
    // A compile error, a hit limit or another error discards the partial result and returns the
    // subject as it was, after a warning through hooks.
    if (search.status() != RegexStatus::Matched && search.status() != RegexStatus::NoMatch) {
        ReportRegexFailure(search, pattern, hooks);
        return std::string(subject);
    }
    out.append(subject.substr(copied));
    return out;
}

std::string RegexReplace(std::string_view subject, std::string_view pattern, std::string_view replacement,
                         bool use_backreferences, bool all, const MatchHooks& hooks) {
    std::string escaped;
    escaped.reserve(replacement.size() + 8);
    // Every backslash is doubled, so ExpandReplacement gives it back as one literal backslash; \1,
    // \U1 and \g<name> therefore stay literal and only the $ forms expand. With use_backreferences
    // off, each '$' gets a backslash and comes out plain.
    for (char c : replacement) {
        if (c == '\\') escaped.push_back('\\');
        else if (c == '$' && !use_backreferences) escaped.push_back('\\');
        escaped.push_back(c);
    }
    return RegexReplaceEach(subject, pattern, [&] { return escaped; }, all, hooks);
}

}  // namespace gw::rules
