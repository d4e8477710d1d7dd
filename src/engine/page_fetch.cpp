/*
 * Fetches one page for a collection rule, retrying failed requests and re-fetching pages that
 * net::IsHijacked flags. Each round makes up to the configured number of attempts. Each attempt is
 * preceded by the rule's access delay or a single pump. StopFlag is checked around every wait and
 * request, so a stop ends the call as stopped.
 */
#include "engine/page_fetch.h"

#include "engine/wait_pumping.h"
#include "net/hijack.h"
#include "net/page_text.h"

#include <utility>

namespace gw::engine {
namespace {

// Rounds after the first that may re-fetch a hijacked page: at most six rounds, and the sixth
// round's text is returned as ok even when still flagged.
constexpr int kHijackRefetches = 5;

}  // namespace

PageFetch FetchRulePage(StepContext& ctx, const store::CollectionRule& rule, std::string& address,
                        const std::string& referrer, const std::function<void()>& before_attempt, std::string& text) {
    const net::RequestSwitches switches = net::SwitchesOf(rule);
    // A setting of zero or below still makes one attempt.
    const int attempts = ctx.settings.attempts < 1 ? 1 : ctx.settings.attempts;
    for (int round = 0;; ++round) {
        bool fetched = false;
        std::string body;
        std::string final_address;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            if (ctx.state.StopFlag) return PageFetch::stopped;
            if (rule.accessdelay > 0) {
                WaitPumping(ctx.host, ctx.state, rule.accessdelay * 1000);
            } else {
                ctx.host.Pump();
            }
            if (ctx.state.StopFlag) return PageFetch::stopped;
            if (before_attempt) before_attempt();
            // Reset each attempt because the fetch may rewrite final_address to where it ended.
            final_address = address;
            body.clear();
            const net::NetContext net = ctx.Net();
            std::string cause;
            fetched = rule.usegetpost
                          ? net::FetchPageMixed(net, final_address, referrer, rule.lgcookies, switches, "", body, &cause)
                          : net::FetchPage(net, final_address, referrer, rule.lgcookies, switches, body, nullptr, &cause);
            if (ctx.state.StopFlag) return PageFetch::stopped;
            if (fetched) break;
            if (!cause.empty()) ctx.host.WriteLog(Pane::Info, "原因：" + cause, Colour::red);
            if (attempt < attempts)
                ctx.host.WriteLog(Pane::Info, "状态：访问网页失败，尝试重新访问", Colour::green);
        }
        if (!fetched) return PageFetch::failed;
        // A re-fetch round requests the address the previous round ended at.
        address = final_address;
        text = net::DecodePageText(std::move(body), rule.charset);
        if (round >= kHijackRefetches || !net::IsHijacked(ctx.settings, text)) return PageFetch::ok;
    }
}

}  // namespace gw::engine
