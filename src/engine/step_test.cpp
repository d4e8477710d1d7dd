/*
 * Runs the step tests of a collection rule and writes every heading, result and separator through
 * the caller's writer. RunListTest goes from the list address, or given page text, through the
 * list region, the list analysis and the address composition, stopping after the step asked for,
 * and reads StopFlag after the fetch and after each match. ItemTestRefusal and ItemTestNeedsPage
 * decide whether an item test runs. RunItemTest matches the item's rule, optionally trims and
 * decodes the value, then runs the item's cleaning group.
 */
#include "engine/step_test.h"

#include "engine/item_cleaning.h"
#include "engine/page_fetch.h"
#include "rules/address.h"
#include "rules/auto_list.h"
#include "rules/entities.h"
#include "rules/match.h"
#include "rules/pattern.h"
#include "rules/replace.h"
#include "rules/text.h"
#include "store/loaders.h"

namespace gw::engine {

// The closing line ends in CR LF, so whatever is written after it starts on a line of its own; the
// entry line carries no line break.
const std::string kTestClosingLine = std::string(88, '=') + "\r\n";
const std::string kTestEntryLine(88, '-');

namespace {

// FindText gives 0 when the tag is absent, so any other result means the tag is there.
bool HasTag(std::string_view text, std::string_view tag) { return rules::FindText(tag, text, false) != 0; }

// The text of the first capture with that name; a missing capture and an empty one both give an
// empty string.
std::string CaptureOf(const std::vector<rules::NamedCapture>& match, std::string_view name) {
    for (const rules::NamedCapture& capture : match)
        if (capture.name == name) return capture.text;
    return {};
}

// An address resolved against the list page; a form the page cannot resolve stays as it is.
std::string Resolved(const std::string& list_url, std::string address) {
    // ResolveUrlList rewrites address in place, which is why it is taken by value and returned.
    rules::ResolveUrlList(list_url, address);
    return address;
}

// The pump keeps the front end responsive during long matches. The hooks hold references to host
// and write, so they serve only while RunListTest's call lasts.
rules::MatchHooks TestHooks(StepContext& ctx, const TestWriter& write) {
    EngineHost& host = ctx.host;
    return {[&host] { host.Pump(); }, [&write](const std::string& why) { write(">>警告：" + why, TestColour::purple); }};
}

}  // namespace

// A failure writes its red line and returns empty, leaving the earlier stages' output to show how
// far the rule got; the region step returns empty even on success.
std::string RunListTest(StepContext& ctx, const store::CollectionRule& rule, ListTestStep step,
                        const std::optional<std::string>& page_text, const TestWriter& write) {
    // Once the info window is closed (StopFlag) nothing more is written.
    const TestWriter out = [&ctx, &write](const std::string& text, TestColour colour) {
        if (!ctx.state.StopFlag) write(text, colour);
    };
    const std::vector<std::string> lines = store::ColumnLines(rule.Urllist);
    std::string list_url;
    if (!lines.empty()) {
        // Only the first line of the list column is tried; the template is a local copy, so
        // whatever NextAutoListUrl does to it leaves rule.Urllist as stored.
        std::string url_template = rules::TrimBlanks(lines.front());
        list_url = rules::NextAutoListUrl(url_template);
    }
    if (list_url.empty()) {
        out(">>错误：未取得有效的列表网址，请检查规则设置！", TestColour::red);
        return {};
    }
    out(">>列表网址：", TestColour::blue);
    out(list_url, TestColour::black);
    out(kTestClosingLine, TestColour::green);

    std::string page;
    if (page_text) {
        page = *page_text;
    } else {
        // The fetch gets a copy of the address; list_url stays the address that article addresses
        // are resolved against.
        std::string address = list_url;
        const PageFetch result = FetchRulePage(ctx, rule, address, "", {}, page);
        // A stopped fetch ends the test without an error line.
        if (result == PageFetch::stopped) return {};
        if (result == PageFetch::failed) {
            out(">>错误：访问列表网址失败！", TestColour::red);
            return {};
        }
    }
    // An empty page fails here whether it was fetched or given.
    if (page.empty()) {
        out(">>错误：未采集到列表网页！", TestColour::red);
        return {};
    }
    out("列表网页源文件：", TestColour::maroon);
    out(page + "\r\n", TestColour::black);
    out(kTestClosingLine, TestColour::green);

    const rules::MatchHooks hooks = TestHooks(ctx, out);
    std::string region = page;
    // Without a region rule the whole page is the region, and the test goes on after the warning.
    if (rule.RLlist.empty()) {
        out(">>警告：未设置列表区域规则！", TestColour::purple);
    } else {
        // All captures of the region rule are joined with no separator, so two region matches "a"
        // and "b" give the region "ab".
        region = rules::RegexJoinCaptures(rules::RegionRuleToPattern(rule.RLlist), page, "", true, hooks);
        if (ctx.state.StopFlag) return {};
        if (region.empty()) {
            out(">>错误：列表区域分析无结果，请检查列表区域规则！", TestColour::red);
            return {};
        }
        out(">>列表区域规则分析完成。", TestColour::teal);
        out(kTestEntryLine, TestColour::green);
        out(">>列表区域（<%content%>）：", TestColour::blue);
        out(region, TestColour::black);
        out(kTestClosingLine, TestColour::green);
    }
    if (step == ListTestStep::region) return {};

    // Article addresses come only from <%fileid%>, so without it the analysis cannot give one.
    if (!HasTag(rule.RLlisttitle, "<%fileid%>")) {
        out(">>错误：列表分析规则中缺少文章地址标记（<%fileid%>）！", TestColour::red);
        return {};
    }
    const rules::CaptureMatches matches = rules::MatchRule(rule.RLlisttitle, region, true, hooks);
    if (ctx.state.StopFlag) return {};
    if (matches.empty()) {
        out(">>错误：列表分析无结果，请检查列表分析规则！", TestColour::red);
        return {};
    }
    out(">>列表分析结果：", TestColour::blue);
    // Three cases decide each entry's address: a file address rule holding <%fileid%> is filled
    // in; an empty one takes the fileid itself, resolved against the list page; any other rule
    // leaves the address empty.
    const bool composes = rule.Urlfile.find("<%fileid%>") != std::string::npos;
    std::string composed;
    std::string test_address;
    for (std::size_t n = 0; n < matches.size(); ++n) {
        const auto& match = matches[n];
        // Line controls are stripped from fileid, title and thumbnail; the itemdata captures are
        // shown and substituted as captured.
        const std::string fileid = rules::WithoutLineControls(CaptureOf(match, "fileid"));
        out(kTestEntryLine, TestColour::green);
        out(std::to_string(n) + ".", TestColour::blue);
        out("文章地址（<%fileid%>）：", TestColour::teal);
        out(fileid, TestColour::black);
        out("文章标题（<%title%>）：", TestColour::teal);
        out(rules::WithoutLineControls(CaptureOf(match, "title")), TestColour::black);
        const std::pair<const char*, std::string> extras[] = {
            {"缩略图（<%litpic%>）：", rules::WithoutLineControls(CaptureOf(match, "litpic"))},
            {"辅助地址1（itemdata1）：", CaptureOf(match, "itemdata1")},
            {"辅助地址2（itemdata2）：", CaptureOf(match, "itemdata2")},
            {"辅助地址3（itemdata3）：", CaptureOf(match, "itemdata3")}};
        // Empty extras are left out, so an entry shows only the captures its rule produced.
        for (const auto& [label, value] : extras) {
            if (value.empty()) continue;
            out(label, TestColour::teal);
            out(value, TestColour::black);
        }
        std::string address;
        if (composes) {
            address = rule.Urlfile;
            // Tags are replaced regardless of case; e.g. "/a/<%fileid%>.html" with fileid "12"
            // becomes "/a/12.html" before its slashes are cleaned and it is resolved.
            for (const char* tag : {"fileid", "itemdata1", "itemdata2", "itemdata3"})
                address = rules::ReplaceAllTextNoCase(address, std::string("<%") + tag + "%>",
                                                      tag == std::string("fileid") ? fileid : CaptureOf(match, tag));
            address = Resolved(list_url, rules::CleanUrlSlashes(address));
            composed += (composed.empty() ? "" : "\r\n") + address;
        } else if (rule.Urlfile.empty()) {
            address = Resolved(list_url, fileid);
        }
        // Only the first entry's address is returned, and it stays empty when that entry yields
        // none.
        if (n == 0) test_address = address;
    }
    out(kTestClosingLine, TestColour::green);
    if (step == ListTestStep::entries) return test_address;

    if (composes) {
        out(">>文章网址合成：", TestColour::blue);
        out(composed, TestColour::black);
        out(kTestClosingLine, TestColour::green);
    } else {
        out(">>警告：无有效文章网址合成规则", TestColour::purple);
    }
    return test_address;
}

// The name is checked before the rule, and each counts as missing when it holds only blanks.
std::optional<std::string> ItemTestRefusal(const ItemTest& item) {
    const std::string name = rules::TrimBlanks(item.name);
    if (name.empty()) return "请选择需要测试的数据项";
    if (rules::TrimBlanks(item.rule).empty()) return "“" + name + "”数据项无采集规则，不采集本数据项";
    return std::nullopt;
}

// True when the rule holds <%content%>; without it the rule text is the item's fixed value and
// RunItemTest only warns.
bool ItemTestNeedsPage(const ItemTest& item) { return HasTag(item.rule, "<%content%>"); }

void RunItemTest(const ItemTest& item, const std::string& page, const std::string& groups, bool trim_rules,
                 const TestWriter& write) {
    const std::string name = rules::TrimBlanks(item.name);
    if (!ItemTestNeedsPage(item)) {
        write(">>警告：“" + name + "”数据项的采集规则无项目内容标记，规则内容作为数据项固定值", TestColour::purple);
        return;
    }
    // No pump here: the item test matches without calling back to the front end.
    const rules::MatchHooks hooks{{}, [&write](const std::string& why) { write(">>警告：" + why, TestColour::purple); }};
    const std::string rule = trim_rules ? rules::TrimBlanks(item.rule) : item.rule;
    const std::string pattern = rules::RegionRuleToPattern(rule);
    // With many, every capture is joined by a #-0-# line; otherwise only the first capture is
    // kept.
    std::string value = item.many ? rules::RegexJoinCaptures(pattern, page, "\r\n#-0-#\r\n", true, hooks)
                                  : rules::RegexFirstCapture(pattern, page, true, hooks);
    if (item.trim) {
        value = rules::TrimBlanks(value);
        // Blanks around each separator, full-width spaces included, are removed: "a\r\n#-0-#\r\nb"
        // becomes "a#-0-#b".
        if (value.find("#-0-#") != std::string::npos)
            value = rules::RegexReplace(value, "(?:\\s|\u3000)*#-0-#(?:\\s|\u3000)*", "#-0-#", false, true, hooks);
    }
    const std::string quoted = "“" + name + "”";
    write(">>" + quoted + "数据项分析结果：", TestColour::blue);
    write(value, TestColour::black);
    write(kTestClosingLine, TestColour::green);
    // The decoded text is only shown; the cleaning below works on the undecoded value.
    if (item.decode) {
        write(">>" + quoted + "数据项分析结果解码：", TestColour::blue);
        write(rules::DecodeEscapedText(value), TestColour::black);
        write(kTestClosingLine, TestColour::green);
    }
    if (rules::TrimBlanks(item.group).empty()) {
        write(">>" + quoted + "数据项整理结果：", TestColour::blue);
        write("未关联整理组", TestColour::red);
        return;
    }
    rules::CleaningContext context;
    context.trim_rules = trim_rules;
    context.hooks = hooks;
    // The item's group rows are taken by name from the stored groups text.
    const std::string cleaned = rules::ApplyCleaningGroup(CleaningGroupRules(groups, item.group), value, context);
    write(">>" + quoted + "数据项整理结果：", TestColour::blue);
    write(cleaned, TestColour::black);
    write(kTestClosingLine, TestColour::green);
    if (item.decode) {
        write(">>" + quoted + "数据项整理结果解码：", TestColour::blue);
        write(rules::DecodeEscapedText(cleaned), TestColour::black);
        write(kTestClosingLine, TestColour::green);
    }
}

}  // namespace gw::engine
