// <%eq!=list%>: the whole value is replaced unless it equals one of the listed values, or lies in
// one of the listed ranges of numbers (1-10) or letters of one case (a-f, X-Z).
#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "rules/cleaning.h"
#include "rules/match.h"
#include "rules/text.h"

namespace gw::rules {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number: an optional sign, digits and an optional fraction.
std::optional<double> DecimalNumber(std::string_view text) {
    // Only a sign, digits and one optional fraction are accepted before from_chars runs, so
    // exponents, inf and nan never count as numbers. For example, "-.5" and "3." pass, while "."
    // and "1e2" fail.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0 || i != text.size()) return std::nullopt;
    // from_chars rejects a leading plus sign, so it is dropped here. Text cannot be empty at this
    // point because at least one digit was found.
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool SameCaseLetters(char a, char b) {
    return (a >= 'a' && a <= 'z' && b >= 'a' && b <= 'z') || (a >= 'A' && a <= 'Z' && b >= 'A' && b <= 'Z');
}

// A value without '-' must equal the whole subject exactly, with case and blanks counted.
bool EqualsListedValue(std::string_view subject, std::string_view value) {
    if (value.find('-') == std::string_view::npos) return subject == value;
    std::vector<std::string> ends;
    SplitByText(value, "-", ends);
    if (ends.size() != 2) return false;
    const std::string a = TrimBlanks(ends[0]);
    const std::string b = TrimBlanks(ends[1]);
    const auto low = DecimalNumber(a);
    const auto high = DecimalNumber(b);
    const auto number = DecimalNumber(subject);
    // A numeric range is tried first, and its ends may come in either order. For example, "10-1"
    // with subject "7.5" gives lo 1 and hi 10, which is true. The subject is not trimmed, so " 7"
    // is not a number.
    if (low && high && number) {
        const auto [lo, hi] = std::minmax(*low, *high);
        return *number >= lo && *number <= hi;
    }
    // A letter range needs single letters of one case on both ends and a one-byte subject. "f-a"
    // with subject "c" is true, but "a-Z" is never true.
    if (a.size() == 1 && b.size() == 1 && subject.size() == 1 && SameCaseLetters(a[0], b[0])) {
        const auto [lo, hi] = std::minmax(a[0], b[0]);
        return subject[0] >= lo && subject[0] <= hi;
    }
    return false;
}

}  // namespace

std::string ApplyNotEqualRule(std::string_view subject, std::string_view find, std::string_view replacement) {
    // Only the first <%eq!=...%> tag is read. An empty list keeps the value.
    const std::string list = TrimBlanks(RegexFirstCapture(R"(<%eq!=([\s\S]*?)%>)", find, false));
    if (list.empty()) return std::string(subject);
    std::vector<std::string> values;
    SplitByText(list, ",", values);
    const bool listed = std::any_of(values.begin(), values.end(),
                                    [&](const std::string& value) { return EqualsListedValue(subject, value); });
    return std::string(listed ? subject : replacement);
}

}  // namespace gw::rules
