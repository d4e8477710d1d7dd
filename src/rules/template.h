#pragma once
// Variable tags in rule and template texts: the current time, random picks and references to
// the data already collected for an article.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/random.h"
#include "rules/types.h"

namespace gw::rules {

// The tags the editors insert.
enum class TagKind { data, time, random, randompos, noeq, varnoin, step, steploop };

// The tag of that kind around the trimmed argument; an empty argument gives an empty tag.
std::string MakeTag(std::string_view argument, TagKind kind);

// A local clock reading, broken down. The week day follows from the date.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalTime ToLocalTime(std::chrono::system_clock::time_point when);
LocalTime CurrentLocalTime();

// Every <[time=format]> (tag in any case) replaced by the time in that format.
void ExpandTimeTags(std::string& text, const LocalTime& now, const MatchHooks& hooks = {});

// Every <%r=...%> replaced by an independent random pick from its list or range.
std::string ExpandRandomTags(std::string_view text, RandomEngine& random = ProcessRandom(),
                             const MatchHooks& hooks = {});

// The article data that references resolve to: views of the article's own texts, which must
// outlive these views (an item value is often a whole article, and references are resolved many
// times a step: copies would cost more than the resolving).
struct ArticleRefs {
    std::string_view listlink;  // 列表网址
    std::string_view link;      // 文章网址
    std::string_view title;     // 标题, as the list gave it
    std::string_view litpic;    // 缩略图, from the list
    std::string_view paras;     // block text holding 附加信息1..3
    // The data items marked for publishing: name and value.
    std::vector<std::pair<std::string_view, std::string_view>> items;
};

// zl: cleaning rules, refer to the list data; para: publish templates, refer to data items.
enum class DataRefMode { zl, para };

// Time tags, then the references of the mode, replaced in text.
void ExpandDataRefs(const ArticleRefs& article, std::string& text, DataRefMode mode, const LocalTime& now,
                    const MatchHooks& hooks = {});

// The value of one publish parameter: references (para mode) and random picks expanded, then
// every reference and tag still left removed.
std::string ExpandPostTemplate(const ArticleRefs& article, std::string_view value_template, const LocalTime& now,
                               RandomEngine& random = ProcessRandom(), const MatchHooks& hooks = {});

}  // namespace gw::rules
