/*
 * Collects the further pages of an article's paginated content, starting at the page stored at
 * paging_level, and appends paged items' values from each page. CollectPaging chooses the mode by
 * subpageflag. Mode 1 follows links found on each page by the rule's area and link patterns,
 * queuing new addresses as it goes. Mode 2 takes a piece out of the first page's address and
 * builds addresses with LogicPagingList by counting from a start number to an end number. Both
 * modes fetch pages in list order with the previous entry as referrer. Both stop at the first
 * empty or failed page, or on StopFlag.
 */
#include "engine/paging.h"

#include <algorithm>
#include <charconv>

#include "engine/data_items.h"
#include "engine/list_step.h"
#include "engine/page_fetch.h"
#include "engine/work_log.h"
#include "rules/address.h"
#include "rules/auto_list.h"
#include "rules/match.h"
#include "rules/pattern.h"
#include "rules/text.h"
#include "store/loaders.h"

namespace gw::engine {
namespace {

// Put between the values an item collects from successive pages.
constexpr const char* kSeparator = "#-0-#";
// Cap on the logic-mode addresses; the first page comes on top of it, so a list may hold 2001
// entries.
constexpr std::size_t kMaxLogicPages = 2000;

// The linear search keeps address lists free of duplicates, in first-seen order.
bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// FindText returns 0 for no match; an empty code counts as absent.
bool TextHas(const std::string& text, const std::string& code) {
    return !code.empty() && rules::FindText(code, text, false) != 0;
}

// The rule as an area pattern whose only capture is the first occurrence of tag.
std::string FirstTagPattern(const std::string& rule, const std::string& tag) {
    const std::size_t at = rules::FindText(tag, rule, false);
    // Without the tag the rule is converted unchanged.
    if (at == 0) return rules::RegionRuleToPattern(rule);
    // FindText gives a one-based position, hence at - 1. Other <%content%> tags and later copies
    // of tag become <%any%>, so the first tag is the only capture: rule "a<%fileid%>b<%fileid%>"
    // with tag <%fileid%> becomes the pattern of "a<%content%>b<%any%>".
    const std::string before = rules::ReplaceAllTextNoCase(rule.substr(0, at - 1), "<%content%>", "<%any%>");
    std::string after = rules::ReplaceAllTextNoCase(rule.substr(at - 1 + tag.size()), "<%content%>", "<%any%>");
    after = rules::ReplaceAllTextNoCase(after, tag, "<%any%>");
    return rules::RegionRuleToPattern(before + "<%content%>" + after);
}

void Fail(EngineHost& host, const std::string& error, const std::string& hint) {
    host.WriteLog(Pane::Info, error, Colour::red);
    host.WriteLog(Pane::Info, hint, Colour::green);
}

void AppendPageValues(store::ArticleJob& article, const std::string& text, const rules::MatchHooks& hooks) {
    for (auto& item : article.items) {
        // Only items marked paged whose rule IsPageRule accepts gain values; a page giving an
        // empty value leaves the item as it was.
        if (!item.paged || !IsPageRule(item.rule)) continue;
        const std::string value = ItemValueFromPage(item, text, hooks);
        if (value.empty()) continue;
        // "A" from one page and "B" from the next give "A#-0-#B".
        item.value = item.value.empty() ? value : item.value + kSeparator + value;
    }
}

std::string FetchPagingPage(StepContext& ctx, const store::ArticleJob& article, const std::string& address,
                            const std::string& referrer, bool collection_mode) {
    EngineHost& host = ctx.host;
    host.WriteLog(Pane::Info, "执行：开始采集分页： " + address, Colour::black);
    // The address is judged against the article page where paging starts, not against the
    // referrer.
    if (!rules::IsFetchableFromPage(article.page_urls[article.paging_level], address)) {
        host.WriteLog(Pane::Info, "提示：未访问到分页网址，请检查分页网址是否正确", Colour::black);
        return {};
    }
    std::string final_address = address;
    std::string text;
    const PageFetch result = FetchRulePage(ctx, article.cj, final_address, referrer, nullptr, text);
    if (result == PageFetch::stopped) return {};
    if (result == PageFetch::failed) {
        // A busy run only logs a hint, while otherwise StopFlag is set to end the run; either way
        // the empty result ends the caller's paging.
        if (ctx.state.BusyFlag) {
            host.WriteLog(Pane::Info, "提示：未访问到分页网址，请检查分页网址是否正确", Colour::black);
        } else {
            ctx.state.StopFlag = true;
        }
        return {};
    }
    if (text.empty()) {
        // Only collection mode reports an empty page; in logic mode an empty result ends paging
        // silently.
        if (collection_mode) host.WriteLog(Pane::Info, "提示：未取得分页网页源码", Colour::black);
        return {};
    }
    host.WriteLog(Pane::codeview, ">>分页" + address + "源文件:", Colour::blue);
    host.WriteLog(Pane::codeview, text, Colour::black);
    host.WriteLog(Pane::codeview, kRuleLine, Colour::green);
    host.WriteLog(Pane::Info, "状态：分页采集完成", Colour::black);
    return text;
}

// New links of the text appended to the list.
void FindPagingLinks(StepContext& ctx, const store::CollectionRule& rule, const std::string& text,
                     std::vector<std::string>& list, const rules::MatchHooks& hooks) {
    EngineHost& host = ctx.host;
    std::string region = text;
    // With an area rule, links are sought only in the first capture of its first match; without
    // one, the whole page is searched.
    if (!rules::TrimBlanks(rule.RLpage).empty()) {
        const rules::GroupMatches found = rules::RegexAllGroups(FirstTagPattern(rule.RLpage, "<%content%>"), text, false, hooks);
        region = found.empty() || found[0].size() < 2 ? std::string() : found[0][1];
        if (rules::TrimBlanks(region).empty()) {
            host.WriteLog(Pane::Info, "提示：数据分页-分析分页区域无匹配", Colour::black);
            return;
        }
        host.WriteLog(Pane::codeview_fx, ">>分页区域分析结果：", Colour::blue);
        host.WriteLog(Pane::codeview_fx, region, Colour::black);
        host.WriteLog(Pane::codeview_fx, kRuleLine, Colour::green);
    }
    const std::string links =
        rules::RegexJoinCaptures(FirstTagPattern(rule.RLpageurl, "<%fileid%>"), region, "\r\n", false, hooks);
    if (links.empty()) {
        host.WriteLog(Pane::Info, "提示：数据分页-分析分页链接无匹配", Colour::black);
        return;
    }
    host.WriteLog(Pane::codeview_fx, ">>分页链接分析结果：", Colour::blue);
    host.WriteLog(Pane::codeview_fx, links, Colour::black);
    host.WriteLog(Pane::codeview_fx, kRuleLine, Colour::green);
    for (const std::string& link : store::ColumnLines(links)) {
        std::string address = link;
        // A URLpage template puts each link in place of <%fileid%>. Each address is completed
        // against list.front(), the first paging page, whatever page the link came from, and is
        // added only if new.
        if (!rules::TrimBlanks(rule.URLpage).empty()) address = rules::ReplaceAllTextNoCase(rule.URLpage, "<%fileid%>", link);
        address = CompleteAddress(rules::TrimBlanks(rules::CleanUrlSlashes(address)), list.front());
        if (!Contains(list, address)) list.push_back(address);
    }
}

void CollectionMode(StepContext& ctx, store::ArticleJob& article, const rules::MatchHooks& hooks) {
    const store::CollectionRule& rule = article.cj;
    EngineHost& host = ctx.host;
    // Rules are checked before any fetch: an area rule must hold <%content%>, the link rule is
    // required with <%fileid%>, and a URLpage template must hold <%fileid%>.
    if (!rules::TrimBlanks(rule.RLpage).empty() && rules::FindText("<%content%>", rule.RLpage, false) == 0)
        return Fail(host, "错误：数据分页-采集方式中分页区域规则无效", "提示：请检查采集规则-数据分页-采集方式中的分页区域规则");
    if (rules::TrimBlanks(rule.RLpageurl).empty() || rules::FindText("<%fileid%>", rule.RLpageurl, false) == 0)
        return Fail(host, "错误：数据分页-采集方式中分页链接规则未填或无效",
                    "提示：请检查采集规则-数据分页-采集方式中的分页链接规则");
    if (!rules::TrimBlanks(rule.URLpage).empty() && rules::FindText("<%fileid%>", rule.URLpage, false) == 0)
        return Fail(host, "错误：数据分页-采集方式中分页网址合成无效", "提示：请检查采集规则-数据分页-采集方式中的分页网址合成栏");
    std::string text = article.page_texts[article.paging_level];
    // The list starts with the first page, whose text the article already holds; entries found
    // later are fetched in the order they were added.
    std::vector<std::string> list{article.page_urls[article.paging_level]};
    // subpagemax bounds the list index, so at most subpagemax - 1 further pages are fetched: with
    // 3, entries 1 and 2. A value of 1 or less fetches none.
    for (std::size_t n = 1; static_cast<std::int64_t>(n) < rule.subpagemax; ++n) {
        host.Pump();
        if (ctx.state.StopFlag) return;
        FindPagingLinks(ctx, rule, text, list, hooks);
        // Stops when the pages so far yielded no address beyond those already fetched.
        if (list.size() <= n) return;
        text = FetchPagingPage(ctx, article, list[n], list[n - 1], true);
        if (text.empty()) return;
        AppendPageValues(article, text, hooks);
    }
}

// Accepts only a whole trimmed integer: " 12 " parses, while "12a" and "" do not.
bool ParseNumber(const std::string& text, std::int64_t& number) {
    const std::string trimmed = rules::TrimBlanks(text);
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
    return !trimmed.empty() && error == std::errc() && end == trimmed.data() + trimmed.size();
}

void LogicMode(StepContext& ctx, store::ArticleJob& article, const rules::MatchHooks& hooks) {
    const store::CollectionRule& rule = article.cj;
    EngineHost& host = ctx.host;
    // The split rule and the address template each need <%fileid%>, the start and end numbers must
    // be filled, and the step must be positive.
    if (rules::TrimBlanks(rule.subpageRL2).empty() || rules::FindText("<%fileid%>", rule.subpageRL2, false) == 0)
        return Fail(host, "错误：数据分页-逻辑方式中当前网址分解规则未填或无效",
                    "提示：请检查采集规则-数据分页-逻辑方式中的当前网址分解栏");
    if (rules::TrimBlanks(rule.subpagestart).empty())
        return Fail(host, "错误：数据分页-逻辑方式中分页增量起始编号未填", "提示：请检查采集规则-数据分页-逻辑方式中的分页增量起始编号栏");
    if (rules::TrimBlanks(rule.subpageend).empty())
        return Fail(host, "错误：数据分页-逻辑方式中分页增量结束编号未填", "提示：请检查采集规则-数据分页-逻辑方式中的分页增量结束编号栏");
    if (rule.subpagestep <= 0)
        return Fail(host, "错误：数据分页-逻辑方式中分页增量步长未填", "提示：请检查采集规则-数据分页-逻辑方式中的分页增量步长栏");
    if (rules::TrimBlanks(rule.subpageurl2).empty() || rules::FindText("<%fileid%>", rule.subpageurl2, false) == 0)
        return Fail(host, "错误：数据分页-逻辑方式中分页网址合成规则未填或无效",
                    "提示：请检查采集规则-数据分页-逻辑方式中的分页网址合成栏");

    const std::string& first = article.page_urls[article.paging_level];
    // The split rule's <%fileid%> becomes the capture; its first match on the first page's address
    // yields part, the piece kept in every generated address.
    const std::string pattern =
        rules::RegionRuleToPattern(rules::ReplaceAllTextNoCase(rule.subpageRL2, "<%fileid%>", "<%content%>"));
    const rules::GroupMatches found = rules::RegexAllGroups(pattern, first, false, hooks);
    const std::string part = found.empty() || found[0].size() < 2 ? std::string() : rules::TrimBlanks(found[0][1]);
    if (part.empty()) {
        host.WriteLog(Pane::Info, "警告：分页网址分解结果为空！", Colour::purple);
        return;
    }
    host.WriteLog(Pane::codeview_fx, ">>分页网址分解结果：", Colour::blue);
    host.WriteLog(Pane::codeview_fx, part, Colour::black);
    host.WriteLog(Pane::codeview_fx, kRuleLine, Colour::green);
    // Both numbers are parsed here only to check them; LogicPagingList parses them again from the
    // trimmed text.
    std::int64_t number = 0;
    if (!ParseNumber(rule.subpagestart, number)) {
        host.WriteLog(Pane::Info, "错误：数据分页-逻辑方式中分页增量起始编号必须为数字", Colour::red);
        return;
    }
    if (!ParseNumber(rule.subpageend, number)) {
        host.WriteLog(Pane::Info, "错误：数据分页-逻辑方式中分页增量结束编号必须为数字", Colour::red);
        return;
    }
    // Part goes in place of <%fileid%>, and the result is completed against the first page; any
    // <%step%> tag left in it is filled per page by LogicPagingList.
    const std::string url_template =
        CompleteAddress(rules::ReplaceAllTextNoCase(rule.subpageurl2, "<%fileid%>", part), first);
    bool too_many = false;
    const std::vector<std::string> list = LogicPagingList(first, url_template, rules::TrimBlanks(rule.subpagestart),
                                                          rules::TrimBlanks(rule.subpageend), rule.subpagestep,
                                                          kMaxLogicPages, too_many);
    if (too_many) host.WriteLog(Pane::Info, "提示：分页数量已超过上限，更多将忽略", Colour::green);
    std::string shown;
    for (const auto& address : list) shown += (shown.empty() ? "" : "\r\n") + address;
    host.WriteLog(Pane::codeview_fx, ">>分页网址合成结果:", Colour::blue);
    host.WriteLog(Pane::codeview_fx, shown, Colour::black);
    host.WriteLog(Pane::codeview_fx, kRuleLine, Colour::green);

    // Entry 0 is the page already fetched, so fetching starts at 1 with the previous address as
    // referrer.
    for (std::size_t n = 1; n < list.size(); ++n) {
        if (ctx.state.StopFlag) return;
        const std::string text = FetchPagingPage(ctx, article, list[n], list[n - 1], false);
        if (text.empty()) return;
        // With spcodevalid 1, a page is valid only when it holds subpagecode; with any other
        // value, only when it lacks it. An empty code counts as absent, so such a page passes only
        // when spcodevalid is not 1.
        if (TextHas(text, rule.subpagecode) != (rule.spcodevalid == 1)) {
            host.WriteLog(Pane::Info, "提示：非有效分页", Colour::black);
            return;
        }
        AppendPageValues(article, text, hooks);
        // The end code is tested after the page's values are appended, so the last page still
        // contributes. With spendcodevalid 1, the page holding the code is the last; with any
        // other value, the page lacking it is.
        if (!rule.subpageendcode.empty() && TextHas(text, rule.subpageendcode) == (rule.spendcodevalid == 1)) {
            host.WriteLog(Pane::Info, "提示：已到达尾页", Colour::black);
            return;
        }
    }
}

}  // namespace

// Starts with first and adds one address per counter value, filling <%step%> with the counter's
// text; repeated addresses are dropped. Unparsable numbers or a step of zero or less return only
// first. The count runs up when start is below end and down otherwise.
std::vector<std::string> LogicPagingList(const std::string& first, const std::string& url_template,
                                         const std::string& start, const std::string& end, std::int64_t step,
                                         std::size_t max_count, bool& too_many) {
    too_many = false;
    std::vector<std::string> list{first};
    std::int64_t from = 0;
    std::int64_t to = 0;
    if (!ParseNumber(start, from) || !ParseNumber(end, to) || step <= 0) return list;
    const bool up = from < to;
    std::int64_t counter = from;
    // The first value keeps start's own text, so its padding is used as written.
    std::string counter_text = start;
    while (true) {
        const std::string address =
            rules::TrimBlanks(rules::CleanUrlSlashes(rules::ReplaceAllTextNoCase(url_template, "<%step%>", counter_text)));
        if (!Contains(list, address)) list.push_back(address);
        // Text comparison: the list ends at end only when the counter's text equals it exactly;
        // otherwise, passing to ends it.
        if (counter_text == end) break;
        // Checked after the push, so the list holds first plus max_count entries before too_many
        // is set.
        if (list.size() > max_count) {
            too_many = true;
            break;
        }
        counter = up ? counter + step : counter - step;
        // The counter stops once past to, so an end off the step is never reached: from 1 to 10 by
        // 4 gives 1, 5 and 9.
        if (up ? counter > to : counter < to) break;
        // Later values go through rules::ZeroPad with the length of start when counting up and of
        // end when counting down.
        counter_text = rules::ZeroPad(up ? start.size() : end.size(), counter);
    }
    return list;
}

void CollectPaging(StepContext& ctx, store::ArticleJob& article) {
    const store::CollectionRule& rule = article.cj;
    // Flags other than 1 and 2 leave the article unpaged.
    if (rule.subpageflag != 1 && rule.subpageflag != 2) return;
    // paging_level must point at a fetched level with text; levels start at 1, and one beyond the
    // fetched levels does nothing.
    if (article.paging_level < 1 || static_cast<std::size_t>(article.paging_level) >= article.page_texts.size() ||
        article.page_texts[article.paging_level].empty())
        return;
    EngineHost& host = ctx.host;
    // Matching calls back to pump the host and to log its warnings in purple.
    const rules::MatchHooks hooks{[&host] { host.Pump(); },
                                  [&host](const std::string& why) { host.WriteLog(Pane::Info, "警告：" + why, Colour::purple); }};
    if (rule.subpageflag == 1) {
        CollectionMode(ctx, article, hooks);
    } else {
        LogicMode(ctx, article, hooks);
    }
}

}  // namespace gw::engine
