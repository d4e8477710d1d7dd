// <[time=format]>: the format letters are replaced one kind after the other over the whole
// format, Chinese forms first, so a letter inside a word is replaced too; only the English
// week-day name is protected from the letters that follow it.
#include <cstdio>
#include <ctime>

#include "rules/regex.h"
#include "rules/template.h"
#include "rules/text.h"

namespace gw::rules {

namespace {

// Indexed by digit value 0-9 in ChineseDigits and ChineseNumber.
constexpr std::string_view kChineseDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
// Both week-day tables are indexed by WeekDay, 0 being Sunday.
constexpr std::string_view kChineseWeekDays[] = {"星期日", "星期一", "星期二", "星期三",
                                                 "星期四", "星期五", "星期六"};
constexpr std::string_view kEnglishWeekDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};

// Days from 1970-01-01 in the proleptic Gregorian calendar.
long long DaysFromCivil(int year, int month, int day) {
    // Counts years from March, so the leap day falls at the end of a year; January and February
    // belong to the year before.
    const long long y = month <= 2 ? year - 1 : year;
    // Floor division, so years before 0 get a lower era instead of rounding toward zero.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Day of the year from March 1: March 1 gives (0 + 2) / 5 + 0 = 0, January 1 gives (153 * 10 +
    // 2) / 5 = 306.
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

int WeekDay(const LocalTime& t) {  // 0 = Sunday
    const long long days = DaysFromCivil(t.year, t.month, t.day);
    // days % 7 is negative before 1970; adding 11 keeps the sum positive: day 0 gives 11 % 7 = 4,
    // Thursday.
    return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

std::string ChineseDigits(std::string_view digits) {
    std::string out;
    for (char c : digits) {
        // Other bytes, such as the minus of a negative year, pass through.
        if (c >= '0' && c <= '9') out += kChineseDigits[c - '0'];
        else out += c;
    }
    return out;
}

// 0-99 as spoken: 十, 十一, 二十, 二十一 ...
std::string ChineseNumber(int n) {
    // Values outside 0-99 stay as decimal digits.
    if (n < 0 || n > 99) return std::to_string(n);
    if (n < 10) return std::string(kChineseDigits[n]);
    // 10-19 have no tens digit: 15 gives 十五, 20 gives 二十.
    std::string out = n >= 20 ? std::string(kChineseDigits[n / 10]) : std::string();
    out += "十";
    if (n % 10 != 0) out += kChineseDigits[n % 10];
    return out;
}

std::string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string YearDigits(int year) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", year);
    return buf;
}

std::string FormatTime(std::string_view trimmed_format, const LocalTime& t) {
    const std::string year = YearDigits(t.year);
    // Maps negative years into 0-99 as well: -5 gives 95.
    const std::string year2 = TwoDigits(((t.year % 100) + 100) % 100);
    const int week_day = WeekDay(t);
    // Order matters: a longer code comes before its shorter form, so YYYY is not read as four Y.
    // The replaced values hold no ASCII letters, so later steps never touch them.
    const std::pair<std::string_view, std::string> steps[] = {
        {"YYYY", ChineseDigits(year)},
        {"YY", ChineseDigits(year2)},
        {"Y", ChineseDigits(year)},
        {"M", ChineseNumber(t.month)},
        {"D", ChineseNumber(t.day)},
        {"H", ChineseNumber(t.hour)},
        {"I", ChineseNumber(t.minute)},
        {"S", ChineseNumber(t.second)},
        {"W", std::string(kChineseWeekDays[week_day])},
        {"yyyy", year},
        {"yy", year2},
        {"y", year},
        {"mm", TwoDigits(t.month)},
        {"m", std::to_string(t.month)},
        {"dd", TwoDigits(t.day)},
        {"d", std::to_string(t.day)},
        {"hh", TwoDigits(t.hour)},
        {"h", std::to_string(t.hour)},
        {"ii", TwoDigits(t.minute)},
        {"i", std::to_string(t.minute)},
        {"ss", TwoDigits(t.second)},
        {"s", std::to_string(t.second)},
    };
    std::string format(trimmed_format);
    for (const auto& [letters, value] : steps) format = ReplaceAllText(format, letters, value);

    // w, then u in the pieces between the week-day names, so "Sunday" keeps its u.
    const long long seconds = DaysFromCivil(t.year, t.month, t.day) * 86400LL + t.hour * 3600LL +
                              t.minute * 60LL + t.second;
    const std::string unix_seconds = std::to_string(seconds);
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t w = format.find('w', from);
        // When no w is left, w - from is huge and substr takes the rest of the format.
        out += ReplaceAllText(std::string_view(format).substr(from, w - from), "u", unix_seconds);
        if (w == std::string::npos) break;
        out += kEnglishWeekDays[week_day];
        from = w + 1;
    }
    return out;
}

}  // namespace

LocalTime ToLocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    // tm_year counts from 1900 and tm_mon from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalTime CurrentLocalTime() { return ToLocalTime(std::chrono::system_clock::now()); }

void ExpandTimeTags(std::string& text, const LocalTime& now, const MatchHooks& hooks) {
    // Case-insensitive check, so a text without time tags is left untouched.
    if (FindText("<[time=", text, false) == 0) return;
    // Every tag is replaced where it stands, in one pass over the text.
    constexpr std::string_view kTag = R"(<\[time=([\s\S]*?)\]>)";
    // text is assigned only at the end, so the subject the search reads stays valid while it runs.
    const std::string& subject = text;
    RegexSearch search(kTag, subject);
    std::string out;
    out.reserve(subject.size());
    std::size_t copied = 0;
    while (search.Next()) {
        if (hooks.yield) hooks.yield();
        out.append(subject, copied, search.match().start() - copied);
        out.append(FormatTime(TrimBlanks(search.group(1)), now));
        copied = search.match().end();
    }
    // A failed search leaves text as it was.
    if (search.status() != RegexStatus::NoMatch) {
        ReportRegexFailure(search, kTag, hooks);
        return;
    }
    out.append(subject, copied);
    text = std::move(out);
}

}  // namespace gw::rules
