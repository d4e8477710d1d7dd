// <%p=n%> and <%p=n-m%>: replacing a random choice of matches, or inserting the replacement at
// random places outside markup.
#include <algorithm>
#include <vector>

#include "rules/cleaning.h"
#include "rules/regex.h"
#include "rules/replace.h"

namespace gw::rules {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t CountCharacters(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += IsContinuationByte(c) ? 0 : 1;
    return n;
}

// A protected piece of markup: where its placeholder <n> stands in the working text.
struct Protected {
    std::size_t at = 0;    // byte offset of the placeholder
    std::size_t size = 0;  // bytes of the placeholder
    std::string_view text;
};

// The insert text is used as written: group references mean nothing without a match.
std::string LiteralInsertText(std::string_view replacement) {
    std::string out;
    for (std::size_t i = 0; i < replacement.size();) {
        const char c = replacement[i];
        if (c == '\\' && i + 1 < replacement.size() && replacement[i + 1] == '$') {
            out.push_back('$');
            i += 2;
        } else if (c == '$' && i + 1 < replacement.size() && IsDigit(replacement[i + 1])) {
            i += 2;
        } else if (c == '$' && i + 1 < replacement.size() && replacement[i + 1] == '{' &&
                   replacement.find('}', i + 2) != std::string_view::npos) {
            i = replacement.find('}', i + 2) + 1;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string ReplaceRandomMatches(std::string_view subject, std::string_view pattern, std::string_view replacement,
                                 long long count, RandomEngine& random, const MatchHooks& hooks) {
    long long total = 0;
    {
        RegexSearch counting(pattern, subject);
        while (counting.Next()) ++total;
        if (counting.status() != RegexStatus::NoMatch) {
            ReportRegexFailure(counting, pattern, hooks);
            return std::string(subject);
        }
    }
    // Every match may be skipped with the same chance until only as many are left as must still
    // be replaced.
    const bool every = count >= total;
    const long long chance = every ? 1 : total / count;
    long long skipped = 0;
    long long replaced = 0;
    RegexSearch search(pattern, subject);
    std::string out;
    std::size_t copied = 0;
    while (replaced < count && search.Next()) {
        bool replace = every || skipped >= total - count;
        if (!replace) {
            replace = std::uniform_int_distribution<long long>(0, chance)(random) == 0;
            if (!replace) ++skipped;
        }
        if (!replace) continue;
        ++replaced;
        out.append(subject.substr(copied, search.match().start() - copied));
        out.append(ExpandReplacement(ExpandRandomTags(replacement, random, hooks), search));
        copied = search.match().end();
    }
    if (search.status() != RegexStatus::Matched && search.status() != RegexStatus::NoMatch) {
        ReportRegexFailure(search, pattern, hooks);
        return std::string(subject);
    }
    out.append(subject.substr(copied));
    return out;
}

std::string InsertAtRandomPlaces(std::string_view subject, std::string_view replacement, long long count,
                                 RandomEngine& random, const MatchHooks& hooks) {
    // Links and tags are set aside as placeholders <1>, <2>, ... so nothing lands inside them.
    constexpr std::string_view kMarkup = R"(<a[\s\S]*?<\/a>|<[\s\S]*?>)";
    std::string work;
    std::vector<Protected> markup;
    std::size_t plain_characters = 0;
    {
        RegexSearch search(kMarkup, subject);
        std::size_t copied = 0;
        while (search.Next()) {
            const std::string_view before = subject.substr(copied, search.match().start() - copied);
            plain_characters += CountCharacters(before);
            work.append(before);
            const std::string placeholder = "<" + std::to_string(markup.size() + 1) + ">";
            markup.push_back({work.size(), placeholder.size(), search.group(0)});
            work.append(placeholder);
            copied = search.match().end();
        }
        if (search.status() != RegexStatus::NoMatch) {
            ReportRegexFailure(search, kMarkup, hooks);
            return std::string(subject);
        }
        plain_characters += CountCharacters(subject.substr(copied));
        work.append(subject.substr(copied));
    }
    count = std::min<long long>(count, static_cast<long long>(plain_characters));
    if (count <= 0) return std::string(subject);

    // Character p (1-based) of the working text starts at offsets[p - 1]; offsets[L] is its end.
    std::vector<std::size_t> offsets;
    offsets.reserve(work.size() + 1);
    for (std::size_t i = 0; i < work.size(); ++i)
        if (!IsContinuationByte(work[i])) offsets.push_back(i);
    const std::size_t length = offsets.size();
    offsets.push_back(work.size());
    auto digit = [&](std::size_t p) { return IsDigit(work[offsets[p - 1]]); };
    // inside[p]: inserting before character p would land in markup, a < standing nearer behind
    // it than any >.
    std::vector<bool> inside(length + 2, false);
    bool open = false;
    for (std::size_t p = 2; p <= length; ++p) {
        const char before = work[offsets[p - 2]];
        if (before == '<') open = true;
        else if (before == '>') open = false;
        inside[p] = open;
    }

    // allowed[p]: the first place at or after p that is neither between two digits nor inside
    // markup. Moving right one place per pick would cost the length of an unclosed "<" for
    // every pick.
    std::vector<std::size_t> allowed(length + 2);
    allowed[length + 1] = length + 1;
    for (std::size_t p = length; p >= 2; --p)
        allowed[p] = ((digit(p - 1) && digit(p)) || inside[p]) ? allowed[p + 1] : p;

    std::vector<std::size_t> places;
    places.reserve(static_cast<std::size_t>(count));
    std::uniform_int_distribution<std::size_t> pick(1, length + 1);
    for (long long k = 0; k < count; ++k) {
        std::size_t p = pick(random);
        if (p != 1) p = allowed[p];
        places.push_back(p);
        if (hooks.yield && k % 256 == 255) hooks.yield();
    }
    std::sort(places.begin(), places.end());

    const std::string insert = LiteralInsertText(replacement);
    std::string out;
    out.reserve(subject.size() + places.size() * insert.size());
    std::size_t next_markup = 0;
    // Copies work[from, to) with every placeholder in it turned back into its markup.
    auto copy_restored = [&](std::size_t from, std::size_t to) {
        while (next_markup < markup.size() && markup[next_markup].at < to) {
            const Protected& m = markup[next_markup++];
            out.append(work, from, m.at - from);
            out.append(m.text);
            from = m.at + m.size;
        }
        out.append(work, from, to - from);
    };
    std::size_t copied = 0;
    for (std::size_t p : places) {
        copy_restored(copied, offsets[p - 1]);
        copied = offsets[p - 1];
        out.append(ExpandRandomTags(insert, random, hooks));
    }
    copy_restored(copied, work.size());
    return out;
}

}  // namespace gw::rules
