/*
 * Runs a plan's list step. It loads the plan, its collection rule and its key rule, takes the next
 * list address, fetches the page and cuts out the list region. It then matches the list items,
 * filters them into ListEntry values and inserts the new ones into table list. CollectList calls
 * the helpers in that order and returns false at the first empty result, a failed validation or a
 * stop between stages. NextListAddress rotates the rule's Urllist in the store so the next visit
 * starts with the following line. A store failure while inserting puts the engine into its store
 * fault through EnterStoreFault.
 */
#include "engine/list_step.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>

#include "engine/article_outcome.h"
#include "engine/list_duplicates.h"
#include "engine/page_fetch.h"
#include "engine/product.h"
#include "engine/step_failure.h"
#include "engine/wait_pumping.h"
#include "platform/test_pause.h"
#include "engine/work_log.h"
#include "rules/address.h"
#include "rules/auto_list.h"
#include "rules/match.h"
#include "rules/pattern.h"
#include "rules/text.h"
#include "store/loaders.h"
#include "store/transaction.h"
#include "store/validate.h"

namespace gw::engine {
namespace {

// Wraps a value in named markers: BlockOf("x", "v") gives "<@x@>v<@/x@>".
std::string BlockOf(const std::string& name, const std::string& value) {
    return "<@" + name + "@>" + value + "<@/" + name + "@>";
}

// Takes the first line of Urllist, expands it and stores the list rotated.
std::string NextListAddress(StepContext& ctx, store::CollectionRule& rule) {
    ctx.host.WriteLog(Pane::Info, "执行：获取列表网页地址", Colour::black);
    // The first line becomes the template and moves to the end. Example: lines A, B, C give an
    // address from A and store "B\r\nC\r\nA". The moved line is stored trimmed.
    std::vector<std::string> lines = store::ColumnLines(rule.Urllist);
    if (lines.empty()) {
        ctx.host.WriteLog(Pane::Info, "错误：采集规则缺少列表网址！", Colour::red);
        return {};
    }
    std::string url_template = rules::TrimBlanks(lines.front());
    std::string address = rules::NextAutoListUrl(url_template);
    lines.erase(lines.begin());
    lines.push_back(url_template);
    std::string rotated;
    for (std::size_t i = 0; i < lines.size(); ++i) rotated += (i ? "\r\n" : "") + lines[i];
    try {
        // The in-memory Urllist changes only when the store took the update, so both stay the
        // same.
        ctx.db.Execute("update rule_c set Urllist=? where id=?", rotated, rule.id);
        rule.Urllist = rotated;
    } catch (const store::StoreError&) {
        // The rotation is a convenience: the visit goes on with the address taken.
    }
    // The empty-address check comes after the rotation, so a line that yields no address still
    // moves to the back.
    if (address.empty()) {
        ctx.host.WriteLog(Pane::Info, "错误：未取得有效的列表网址，请检查采集规则-列表设置！", Colour::red);
        return {};
    }
    ctx.host.WriteLog(Pane::codeview_fx, ">>列表网址：", Colour::blue);
    ctx.host.WriteLog(Pane::codeview_fx, address, Colour::black);
    ctx.host.WriteLog(Pane::codeview_fx, kRuleLine + "\r\n", Colour::green);
    return address;
}

std::string FetchListPage(StepContext& ctx, const store::CollectionRule& rule, std::string address) {
    ctx.host.WriteLog(Pane::Info, "执行：采集列表网页 " + address, Colour::black);
    std::string text;
    const std::string shown = address;
    const PageFetch result = FetchRulePage(ctx, rule, address, "", [&] {
        ctx.host.WriteLog(Pane::codeview, "访问列表网址:", Colour::blue);
        ctx.host.WriteLog(Pane::codeview, shown, Colour::black);
    }, text);
    // A stop returns empty without messages.
    if (result == PageFetch::stopped) return {};
    if (result == PageFetch::failed) {
        // During a running step the failure is reported with advice. Otherwise StopFlag is set.
        if (ctx.state.BusyFlag) {
            ctx.host.WriteLog(Pane::Info, "错误：访问列表网址失败！", Colour::red);
            ctx.host.WriteLog(Pane::Info, "提示：请检查采集规则-列表设置中列表网址及自动列表网址", Colour::green);
        } else {
            ctx.state.StopFlag = true;
            ctx.host.WriteLog(Pane::Info, "状态：操作停止！", Colour::black);
        }
        return {};
    }
    // An empty page is returned empty like a failure, and CollectList counts it as a failed fetch.
    if (text.empty()) {
        ctx.host.WriteLog(Pane::codeview, "错误：未采集到列表网页源文件！", Colour::red);
        return {};
    }
    // A page source is large: no copy of it for a pane nobody sees.
    if (ctx.host.ShowsPane(Pane::codeview)) {
        ctx.host.WriteLog(Pane::codeview, "列表网页源文件：", Colour::blue);
        ctx.host.WriteLog(Pane::codeview, text + "\r\n", Colour::black);
        ctx.host.WriteLog(Pane::codeview, kRuleLine, Colour::green);
    }
    return text;
}

std::string ListRegion(StepContext& ctx, const store::CollectionRule& rule, const std::string& page,
                       const rules::MatchHooks& hooks) {
    // Without a region rule, the whole page is the region.
    if (rule.RLlist.empty()) return page;
    ctx.host.WriteLog(Pane::Info, "执行：分析列表区域", Colour::black);
    std::string region =
        rules::RegexJoinCaptures(rules::RegionRuleToPattern(rule.RLlist), page, "", false, hooks);
    if (region.empty())
        ctx.host.WriteLog(Pane::Info, "错误：列表区域分析无结果，请检查列表区域规则！", Colour::red);
    return region;
}

// Inserts the entries, the last first, in one transaction; returns the number stored.
int StoreEntries(StepContext& ctx, const store::PlanRecord& plan, const std::string& list_url,
                 const std::vector<ListEntry>& entries) {
    ctx.host.WriteLog(Pane::Info, "执行：开始更新采集列表", Colour::black);
    std::string results;
    int stored = 0;
    try {
        // Writer from the start: a transaction that reads first and writes later is refused at once
        // (no busy wait) when another worker wrote in between.
        store::Transaction transaction(ctx.db, store::BeginMode::immediate);
        // k counts down, so the last entry is inserted first and the first entry last.
        for (std::size_t k = entries.size(); k-- > 0;) {
            ctx.host.Pump();
            // A stop breaks the loop, but the rows inserted so far are still committed below.
            if (ctx.state.StopFlag) {
                ctx.host.WriteLog(Pane::Info, "状态：操作停止", Colour::black);
                break;
            }
            const ListEntry& entry = entries[k];
            const std::string title = rules::CollapseSpaces(entry.title);
            // Titles with collapsed spaces that end up blank are skipped without a lookup.
            if (rules::TrimBlanks(title).empty()) continue;
            // Only modes 0 to 2 check for duplicates, matching IsListedArticle's own cases.
            if (plan.chkmode >= 0 && plan.chkmode <= 2) {
                WaitPumping(ctx.host, ctx.state, 2);
                try {
                    if (IsListedArticle(ctx.db, plan, entry.link, title)) continue;
                } catch (const store::StoreError& error) {
                    // A store failure is rethrown so the outer catch ends the visit. Any other
                    // lookup error skips only this entry.
                    if (IsStoreFailure(error)) throw;
                    ctx.host.WriteLog(Pane::Info, "警告：文章网址" + entry.link + "有误，不能查询是否已存在该文章，处理下一篇",
                                      Colour::purple);
                    continue;
                }
            }
            try {
                ctx.db.Execute(
                    "insert into list(planid,cid,listlink,title,link,litpic,paras,chkflag,actionflag,posttime,postflag,"
                    "errflag) values(?,?,?,?,?,?,?,0,0,now(),0,0)",
                    plan.id, plan.rulecj, list_url, title, entry.link, entry.litpic, entry.paras);
            } catch (const store::StoreError& error) {
                // A store that cannot take rows ends the whole visit: the transaction is gone.
                if (IsStoreFailure(error)) throw;
                ctx.host.WriteLog(Pane::codeview_fx, std::string("警告：") + error.what(), Colour::red);
                continue;
            }
            ++stored;
            results += (results.empty() ? "" : "\r\n") + std::to_string(stored) + "." + entry.link;
        }
        if (stored > 0) platform::TestPausePoint("list-transaction");
        transaction.Commit();
    } catch (const store::StoreError& error) {
        ctx.host.WriteLog(Pane::Info, std::string("警告：") + error.what(), Colour::red);
        if (IsStoreFailure(error)) EnterStoreFault(ctx, error.what());
        // Any store error that reaches here counts the whole batch as not stored, and nothing is
        // shown in codeview_fx.
        stored = 0;
        results.clear();
    }
    if (stored > 0) {
        ctx.host.WriteLog(Pane::codeview_fx, ">>列表项更新结果：", Colour::blue);
        ctx.host.WriteLog(Pane::codeview_fx, results, Colour::black);
        ctx.host.WriteLog(Pane::codeview_fx, kRuleLine, Colour::green);
    }
    ctx.host.WriteLog(Pane::Info, "状态：采集列表结束，入库数量：" + std::to_string(stored), Colour::blue);
    return stored;
}

bool Stopped(const StepContext& ctx) { return ctx.state.StopFlag; }

}  // namespace

// Each "<%name%>" marker in the template is replaced by the capture of that name, with case
// ignored. Example: "show.php?id=<%FileID%>" with a fileid capture of "42" gives "show.php?id=42".
// The result is then completed against the list page.
std::string ComposeAddress(const std::string& address_template, const std::vector<rules::NamedCapture>& captures,
                           const std::string& page_url) {
    std::string address = address_template;
    for (const rules::NamedCapture& capture : captures)
        address = rules::ReplaceAllTextNoCase(address, "<%" + capture.name + "%>", capture.text);
    return CompleteAddress(rules::CleanUrlSlashes(address), page_url);
}

std::string CompleteAddress(const std::string& address, const std::string& page_url) {
    // A leading "/" joins the page's site root. Other relative addresses join the page's base
    // directory. Absolute URLs and local paths stay as they are.
    if (address.starts_with("/")) return rules::SiteRoot(page_url) + address;
    if (!rules::IsAbsoluteUrl(address) && !rules::IsLocalPath(address)) return rules::BaseDir(page_url) + address;
    return address;
}

std::vector<ListEntry> ListEntries(const rules::CaptureMatches& matches, const store::CollectionRule& rule,
                                   const store::IntermediateRule& key, const std::string& list_url) {
    const std::size_t n = matches.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // With sort 2, each pass picks an element at random from the first n-k and moves it to the
    // end, which gives a random order seeded from the steady clock. On an empty match list the
    // loop never runs, so n - k - 1 is never taken at n = 0.
    if (rule.sort == 2) {
        std::mt19937 random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (std::size_t k = 0; k < n; ++k) {
            std::uniform_int_distribution<std::size_t> pick(0, n - k - 1);
            const std::size_t chosen = order[pick(random)];
            order.erase(std::find(order.begin(), order.end(), chosen));
            order.push_back(chosen);
        }
    }
    std::size_t wanted = n;
    // The getnum cap counts kept entries, not matches: matches dropped by the filters below do not
    // use it up.
    if (!rule.getall && rule.getnum > 0 && static_cast<std::size_t>(rule.getnum) < n) wanted = rule.getnum;
    std::string address_template = rules::TrimBlanks(rule.Urlfile);
    // With no file address template, the link is the fileid itself, completed against the list
    // address.
    if (address_template.empty()) address_template = "<%fileid%>";

    std::vector<ListEntry> entries;
    for (std::size_t taken = 0; taken < n && entries.size() < wanted; ++taken) {
        // sort 1 walks the order backwards, from the page's last match to its first. Other values
        // walk it forwards.
        const auto& match = matches[rule.sort == 1 ? order[n - 1 - taken] : order[taken]];
        ListEntry entry;
        std::string fileid;
        bool has_title = false;
        for (const rules::NamedCapture& capture : match) {
            if (capture.name == "fileid") {
                fileid = rules::WithoutLineControls(capture.text);
            } else if (capture.name == "title") {
                entry.title = rules::WithoutLineControls(capture.text);
                has_title = true;
            } else if (capture.name == "litpic") {
                entry.litpic = rules::WithoutLineControls(capture.text);
            } else if (capture.name == "itemdata1" || capture.name == "itemdata2" || capture.name == "itemdata3") {
                // substr(8) keeps the digit, so "itemdata2" becomes the block name "附加信息2".
                entry.paras += BlockOf("附加信息" + capture.name.substr(8), capture.text);
            }
        }
        entry.link = ComposeAddress(address_template, match, list_url);
        if (has_title) {
            const std::size_t length = CharacterCount(entry.title);
            // Negative bounds count as 0. Example: with len_t 5 and lentl 40, a 3-character title
            // is dropped, and so is a 41-character one.
            if (length < static_cast<std::size_t>(std::max(rule.len_t, 0))) continue;
            if (length > static_cast<std::size_t>(std::max(rule.lentl, 0))) continue;
            // When key_title has lines, the title must contain one of them. Any line of mg_title
            // found in the title drops the entry.
            if (HasLines(key.key_title) && FirstLineFound(entry.title, key.key_title).empty()) continue;
            if (!FirstLineFound(entry.title, key.mg_title).empty()) continue;
        } else {
            // Without a title capture, the fileid stands in as the title and no title filter
            // applies.
            entry.title = fileid;
        }
        // A match without a fileid is dropped even when it has a title.
        if (fileid.empty()) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool CollectList(StepContext& ctx) {
    EngineHost& host = ctx.host;
    // The hooks let long matches pump the front end and log their warnings in purple.
    const rules::MatchHooks hooks{[&host] { host.Pump(); },
                                  [&host](const std::string& why) { host.WriteLog(Pane::Info, "警告：" + why, Colour::purple); }};
    try {
        store::PlanRecord plan = store::LoadPlan(ctx.db, store::ParseId(ctx.state.CurrentPlanId));
        if (!plan.name.empty()) {
            host.SetCaptions(plan.name + "  -  " + kProductName + " " + kProductVersion,
                             plan.name + "  -  " + kProductName,
                             std::string(kProductName) + "\n" + "当前工作方案:" + plan.name);
        }
        host.ClearPanes("");
        BlankLine(host, Pane::Info);
        host.WriteLog(Pane::Info, LogTime() + "\r\n" + "执行：采集目录开始", Colour::blue);
        // The interval is taken from a found plan before validation, so a plan that fails
        // validation still sets ArticleInterval.
        if (plan.found) ctx.state.ArticleInterval = plan.plandelay;
        if (store::ValidatePlan(plan) != 0) {
            host.WriteLog(Pane::Info, plan.message, Colour::red);
            return false;
        }
        store::CollectionRule rule = store::LoadCollectRule(ctx.db, plan.rulecj, ctx.settings);
        if (store::ValidateCollectRule(rule, plan.name) != 0) {
            host.WriteLog(Pane::Info, rule.message, Colour::red);
            return false;
        }
        store::IntermediateRule key = store::LoadKeyRule(ctx.db, plan.rulemg);
        if (store::ValidateKeyRule(key, plan.name) != 0) {
            host.WriteLog(Pane::Info, key.message, Colour::red);
            return false;
        }
        if (Stopped(ctx)) return false;

        const std::string list_url = NextListAddress(ctx, rule);
        if (list_url.empty() || Stopped(ctx)) return false;

        const std::string page = FetchListPage(ctx, rule, list_url);
        if (page.empty()) {
            // FailCount grows only when the list page could not be fetched, not on any other empty
            // result.
            ++ctx.state.FailCount;
            if (!Stopped(ctx)) host.WriteLog(Pane::Info, "状态：未获得列表内容，操作停止！", Colour::black);
            return false;
        }
        if (Stopped(ctx)) return false;

        const std::string region = ListRegion(ctx, rule, page, hooks);
        if (region.empty() || Stopped(ctx)) return false;

        host.WriteLog(Pane::Info, "执行：分析列表项", Colour::black);
        // The list rule must contain the fileid marker. Without it no entry could get a link, so
        // the step ends before matching.
        if (rules::FindText("<%fileid%>", rule.RLlisttitle, false) == 0) {
            host.WriteLog(Pane::Info, "错误：列表分析规则中缺少文章地址标记（<%fileid%>）！", Colour::red);
            return false;
        }
        const rules::CaptureMatches matches = rules::MatchRule(rule.RLlisttitle, region, true, hooks);
        if (matches.empty()) {
            host.WriteLog(Pane::Info, "错误：列表分析无结果，请检查采集规则-列表设置中的列表分析规则！", Colour::red);
            return false;
        }
        if (Stopped(ctx)) return false;

        const std::vector<ListEntry> entries = ListEntries(matches, rule, key, list_url);
        if (entries.empty()) {
            host.WriteLog(Pane::Info, "状态：无可用列表项", Colour::black);
            host.WriteLog(Pane::Info, "提示：1.当前列表网址中符合条件的文章可能已采集完成", Colour::green);
            host.WriteLog(Pane::Info, "提示：2.请在采集规则-列表设置中使用测试工具以检查列表分析规则设置正确",
                          Colour::green);
            return false;
        }
        // The stored count is not used. The step succeeds unless a stop came, even when every
        // entry was a duplicate.
        StoreEntries(ctx, plan, list_url, entries);
        return !Stopped(ctx);
    } catch (const std::exception& error) {
        ReportStepException(host, ctx.state, error);
        // Any exception that escapes the stages also stops the run.
        ctx.state.StopFlag = true;
        return false;
    }
}

}  // namespace gw::engine
