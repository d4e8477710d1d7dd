// <%r=list%>: a comma list gives one of its pieces; a range a-b of whole numbers or of ASCII
// letters of one case gives a value inside it, ends included, in either order.
#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "rules/regex.h"
#include "rules/template.h"
#include "rules/text.h"

namespace gw::rules {

namespace {

std::optional<long long> WholeNumber(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool SameCaseLetters(char a, char b) {
    return (a >= 'a' && a <= 'z' && b >= 'a' && b <= 'z') || (a >= 'A' && a <= 'Z' && b >= 'A' && b <= 'Z');
}

std::string PickValue(std::string_view argument, RandomEngine& random) {
    std::string v = TrimBlanks(argument);
    std::vector<std::string> pieces;
    if (v.find(',') != std::string::npos) {
        SplitByText(v, ",", pieces);
        // Nothing but commas: nothing to pick.
        if (pieces.empty()) return {};
        v = pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    }
    if (v.find('-') == std::string::npos) return v;
    SplitByText(v, "-", pieces);
    if (pieces.size() != 2) return v;
    const std::string a = TrimBlanks(pieces[0]);
    const std::string b = TrimBlanks(pieces[1]);
    const auto low = WholeNumber(a);
    const auto high = WholeNumber(b);
    if (low && high) {
        const auto [lo, hi] = std::minmax(*low, *high);
        return std::to_string(std::uniform_int_distribution<long long>(lo, hi)(random));
    }
    if (a.size() == 1 && b.size() == 1 && SameCaseLetters(a[0], b[0])) {
        const auto [lo, hi] = std::minmax(a[0], b[0]);
        return std::string(1, static_cast<char>(std::uniform_int_distribution<int>(lo, hi)(random)));
    }
    return v;
}

}  // namespace

std::string ExpandRandomTags(std::string_view text, RandomEngine& random, const MatchHooks& hooks) {
    if (FindText("<%r=", text, false) == 0) return std::string(text);
    // Each tag is replaced where it stands, in one pass: looking each one up again from the
    // start of the text would cost the text's length per tag.
    constexpr std::string_view kTag = R"(<%r=([\s\S]*?)%>)";
    RegexSearch search(kTag, text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    while (search.Next()) {
        if (hooks.yield) hooks.yield();
        out.append(text.substr(copied, search.match().start() - copied));
        out.append(PickValue(search.group(1), random));
        copied = search.match().end();
    }
    if (search.status() != RegexStatus::NoMatch) {
        ReportRegexFailure(search, kTag, hooks);
        return std::string(text);
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace gw::rules
