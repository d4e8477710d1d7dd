
/*
 * Fetches the chain of pages of one article: the first page is the article's own address, and each
 * further level's address is composed from a match on the page before it. The level names come
 * from the rule's pagesname lines. Each name selects the block of pagesrule that is matched on
 * that level's text and the block of pagesurl that composes the next address. Fetched texts and
 * final addresses land in page_texts and page_urls at indexes 1 to the level count, where paging
 * reads them by paging_level.
 */
#include "engine/article_step.h"
#include "engine/list_step.h"
#include "engine/page_fetch.h"
#include "engine/work_log.h"
#include "rules/address.h"
#include "rules/blocks.h"
#include "rules/match.h"
#include "rules/text.h"
#include "store/loaders.h"

namespace gw::engine {

StageResult CollectArticlePages(StepContext& ctx, store::ArticleJob& article) {
    EngineHost& host = ctx.host;
    const rules::MatchHooks hooks{[&host] { host.Pump(); },
                                  [&host](const std::string& why) { host.WriteLog(Pane::Info, "警告：" + why, Colour::purple); }};
    const std::vector<std::string> levels = store::ColumnLines(article.cj.pagesname);
    // Index 0 stays unused so that level n lives at index n: two names give three slots, and
    // levels 1 and 2 are filled. With no names the loop never runs, and the stage passes with
    // nothing fetched.
    article.page_texts.resize(levels.size() + 1);
    article.page_urls.resize(levels.size() + 1);
    std::string address = article.link;
    // The page each address was found on; IsFetchableFromPage judges the next address relative to
    // it.
    std::string found_on = article.listlink;
    for (std::size_t level = 1; level <= levels.size(); ++level) {
        host.WriteLog(Pane::Info, "执行：开始采集页面： " + address, Colour::black);
        article.page_urls[level] = address;
        std::string text;
        PageFetch result = PageFetch::failed;
        if (rules::IsFetchableFromPage(found_on, address)) {
            result = FetchRulePage(ctx, article.cj, address, "", nullptr, text);
        }
        if (result == PageFetch::stopped) return StageResult::stopped;
        if (result == PageFetch::failed) {
            // A failed fetch counts as a failure only while BusyFlag is set; otherwise it sets
            // StopFlag and ends the stage as stopped.
            if (ctx.state.BusyFlag) {
                ++ctx.state.FailCount;
                host.WriteLog(Pane::Info, "错误：访问采集页网址失败！", Colour::red);
                host.WriteLog(Pane::Info, "提示：请使用采集规则-列表设置中的测试工具检查列表分析规则以及文章网址合成栏！",
                              Colour::green);
            } else {
                ctx.state.StopFlag = true;
                return StageResult::stopped;
            }
            return StageResult::failed;
        }
        if (text.empty()) {
            host.WriteLog(Pane::Info, "错误：采集结果为空！", Colour::red);
            host.WriteLog(Pane::Info, "提示：请检查采集的目标网址是否能正常访问", Colour::green);
            return StageResult::failed;
        }
        // Stored again because FetchRulePage may have replaced address with the final one it
        // reached; the earlier assignment keeps the requested address when the fetch fails.
        article.page_urls[level] = address;
        article.page_texts[level] = text;
        host.WriteLog(Pane::codeview, ">>" + address + "页面源文件:", Colour::blue);
        host.WriteLog(Pane::codeview, text, Colour::black);
        host.WriteLog(Pane::codeview, kRuleLine + "\r\n", Colour::green);
        host.WriteLog(Pane::Info, "状态：采集页面完成", Colour::black);
        // The last level's name selects no rule: with names a and b, level 1 uses block a to find
        // level 2's address, and level 2 is only fetched.
        if (level == levels.size()) break;
        if (ctx.state.StopFlag) return StageResult::stopped;

        const std::string& name = levels[level - 1];
        std::string rule = rules::ExtractBlock(name, article.cj.pagesrule);
        if (ctx.settings.istrimrule) rule = rules::TrimBlanks(rule);
        const rules::CaptureMatches matches = rules::MatchRule(rule, text, false, hooks);
        // Without a match the deeper levels stay empty, but the stage still passes with the levels
        // fetched so far.
        if (matches.empty()) {
            host.WriteLog(Pane::Info, "警告：获取下级采集页网址失败，部分数据项将无法取值！", Colour::green);
            return StageResult::passed;
        }
        host.WriteLog(Pane::codeview_fx, ">>下级页面分析", Colour::blue);
        for (const rules::NamedCapture& capture : matches[0]) {
            host.WriteLog(Pane::codeview_fx, capture.name + "：", Colour::teal);
            host.WriteLog(Pane::codeview_fx, capture.text, Colour::black);
        }
        host.WriteLog(Pane::codeview_fx, kRuleLine, Colour::green);
        std::string url_template = rules::TrimBlanks(rules::ExtractBlock(name, article.cj.pagesurl));
        // An empty template means the capture named fileid is itself the next address.
        if (url_template.empty()) url_template = "<%fileid%>";
        found_on = address;
        // Only the first match's captures fill the template. The result is completed against the
        // current page, which has just become found_on for the next level.
        address = ComposeAddress(url_template, matches[0], address);
        host.WriteLog(Pane::codeview_fx, ">>下级页面网址合成:", Colour::blue);
        host.WriteLog(Pane::codeview_fx, address, Colour::black);
        host.WriteLog(Pane::codeview_fx, kRuleLine, Colour::green);
    }
    return StageResult::passed;
}

}  // namespace gw::engine
