// gwtool template: one publish parameter template expanded as publishing expands it.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "rules/template.h"

namespace gwtool {
namespace {

constexpr const char* kTemplateUsage =
    "usage: gwtool template TEXT [--item NAME=VALUE]... [--time \"yyyy-mm-dd hh:nn:ss\"]";

// Gregorian leap years: 2024 and 2000 are leap years, 1900 is not because it divides by 100 but
// not by 400.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The %n count must equal the text's length, so trailing text such as "2024-05-01 10:00:00x" is
// refused even though all six fields scanned.
std::optional<gw::rules::LocalTime> ParseTime(const std::string& text) {
    gw::rules::LocalTime t;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                    &t.second, &consumed) != 6 ||
        static_cast<std::size_t>(consumed) != text.size())
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before kDays is indexed, so the index stays within 0 to 11.
    if (t.month < 1 || t.month > 12) return std::nullopt;
    // February gets 29 days only in leap years: "2024-02-29 00:00:00" passes and "2023-02-29
    // 00:00:00" is refused.
    const int days = kDays[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
    if (t.day < 1 || t.day > days || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 ||
        t.second > 59)
        return std::nullopt;
    return t;
}

}  // namespace

int RunTemplate(const Args& args) {
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    if (args.positional().size() != 1) return Fail(kUsage, kTemplateUsage);
    // The references view these texts, which live to the end.
    const std::vector<std::string> items = args.values("item");
    gw::rules::ArticleRefs article;
    for (const std::string& item : items) {
        // The split is at the first '=', so "a=b=c" gives the name a and the value b=c, and "a="
        // gives an empty value; a leading '=' leaves no name and is refused.
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0) return Fail(kUsage, "--item needs NAME=VALUE, not " + item);
        const std::string_view text = item;
        article.items.emplace_back(text.substr(0, eq), text.substr(eq + 1));
    }
    // The current local time is used unless --time replaces it.
    gw::rules::LocalTime now = gw::rules::CurrentLocalTime();
    if (const auto time = args.value("time")) {
        const auto parsed = ParseTime(*time);
        if (!parsed) return Fail(kUsage, "--time needs \"yyyy-mm-dd hh:nn:ss\", not " + *time);
        now = *parsed;
    }
    gw::rules::MatchHooks hooks;
    // Warnings go to standard error, so standard output carries only the expanded text.
    hooks.warn = [](const std::string& text) { std::cerr << "gwtool: warning: " << text << '\n'; };
    std::cout << gw::rules::ExpandPostTemplate(article, args.positional()[0], now, gw::rules::ProcessRandom(), hooks)
              << '\n';
    return kOk;
}

}  // namespace gwtool
