/*
 * Asks the target site's check address whether it already holds the article, and turns the reply
 * into a stage result. PrepareCheck builds the request from the rule's URLchk: it puts in the
 * title and re-encodes each name=value piece in the rule's code page. It also gathers those pieces
 * as body lines for the post. RunDuplicateCheck posts that request, retrying within a round and
 * starting a new round while the reply looks hijacked, then judges the reply text. It reads
 * BusyFlag to choose between failing the article and stopping the run, and it sets the shared
 * StopFlag when it stops.
 */
#include "engine/article_outcome.h"
#include "engine/duplicate_check.h"

#include <vector>

#include "engine/interface_reply.h"
#include "engine/work_log.h"
#include "net/hijack.h"
#include "rules/text.h"

namespace gw::engine {
namespace {

// The number of rounds after the first, used while the answer is recognised as hijacked: rounds 0
// to 5 make six in all.
constexpr int kHijackRefetches = 5;

// The check address with its query encoded; the name=value pieces also become body lines.
// The title goes in after "&" was escaped, so an "&" of the title stays inside its value.
std::string PrepareCheck(StepContext& ctx, const store::ArticleJob& article, std::string& body_lines) {
    EngineHost& host = ctx.host;
    const int codepage = article.post.codepage;
    // "&amp;" is first turned into "&", and then every "&" becomes "&amp;". Both spellings thus
    // end up as the one separator that SplitByText cuts on. Example: "a.php?x=1&amp;y=2&z=3"
    // becomes "a.php?x=1&y=2&z=3", then "a.php?x=1&amp;y=2&amp;z=3".
    std::string address = rules::ReplaceAllTextNoCase(article.post.URLchk, "&amp;", "&");
    address = rules::ReplaceAllText(address, "&", "&amp;");
    address = rules::ReplaceAllTextNoCase(address, "<%title%>", article.title);
    host.WriteLog(Pane::codeview_post, ">>检查参数项：", Colour::green);
    const std::size_t question = address.find('?');
    // Without a "?" the address goes out as it stands, and body_lines stays empty.
    if (question == std::string::npos) return address;
    std::vector<std::string> pieces;
    rules::SplitByText(address.substr(question + 1), "&amp;", pieces);
    std::string query;
    for (const std::string& piece : pieces) {
        const std::size_t equals = piece.find('=');
        std::string encoded;
        // A piece without "=" is encoded whole, with translation off. It joins the query but not
        // the body lines.
        if (equals == std::string::npos) {
            encoded = WireValue(false, codepage, piece);
        } else {
            const std::string name = rules::TrimBlanks(piece.substr(0, equals));
            const std::string value = rules::TrimBlanks(piece.substr(equals + 1));
            // A piece with a blank name, such as "=5", is dropped from both the query and the
            // body.
            if (name.empty()) continue;
            host.WriteLog(Pane::codeview_post, name + "=" + value, Colour::black);
            // Names are always converted untranslated; only the value follows the article's
            // title_translated setting.
            encoded = WireValue(false, codepage, name) + "=" + WireValue(article.title_translated, codepage, value);
            body_lines += encoded + "\r\n";
        }
        // The encoded pieces are joined again with a bare "&". For example, pieces "x=1" and "y=2"
        // give "x=1&y=2".
        query += (query.empty() ? "" : "&") + encoded;
    }
    // The part up to and including the "?" is kept as it was after the title went in.
    return address.substr(0, question + 1) + query;
}

}  // namespace

StageResult RunDuplicateCheck(StepContext& ctx, store::ArticleJob& article) {
    EngineHost& host = ctx.host;
    EngineState& state = ctx.state;
    host.WriteLog(Pane::Info, "执行：检查文章重复", Colour::black);
    const std::string check = rules::TrimBlanks(article.post.URLchk);
    if (check.empty() || rules::AsciiLower(check) == "http://") return StageResult::passed;

    std::string body_lines;
    const std::string address = PrepareCheck(ctx, article, body_lines);
    BlankLine(host, Pane::codeview_post);
    host.WriteLog(Pane::codeview_result, ">>检查返回代码：", Colour::green);

    // A setting below 1 still gives one attempt per round.
    const int attempts = ctx.settings.attempts < 1 ? 1 : ctx.settings.attempts;
    std::string body;
    bool answered = false;
    int status = 0;
    // Each round makes up to attempts posts and ends at the first answer. A further round follows
    // only when an answer came and it was judged hijacked; no answer or a clean answer ends the
    // loop.
    for (int round = 0; round <= kHijackRefetches; ++round) {
        answered = false;
        for (int attempt = 1; attempt <= attempts && !answered; ++attempt) {
            // The stop is checked before every post, so a stop between retries sends nothing more.
            if (state.StopFlag) return StageResult::stopped;
            if (attempt > 1) host.WriteLog(Pane::Info, "执行：重试检查文章重复", Colour::green);
            answered = PostToInterface(ctx, address, "", "", body_lines, body, &status);
        }
        if (state.StopFlag) return StageResult::stopped;
        if (!answered || !net::IsHijacked(ctx.settings, ReplyText(body))) break;
    }
    // This is set from the outcome as the post reported it, before the rule below turns a 5xx
    // status into no answer.
    ctx.target_unreachable = IsPassingFailure(answered, status);
    // A server error page is no answer of the interface file: its text must not pass as "0".
    if (status >= 500) answered = false;
    if (!answered) {
        // During a running step the article fails with error_code 4 and the work goes on.
        // Otherwise the stage sets StopFlag and reports stopped.
        if (state.BusyFlag) {
            host.WriteLog(Pane::Info, "状态：访问检查网址无返回值", Colour::red);
            host.WriteLog(Pane::Info, "提示：1.请检查发布规则-基本设置中的检查网址填写是否正确，网址是否有效", Colour::green);
            article.error_code = 4;
            return StageResult::failed;
        }
        state.StopFlag = true;
        return StageResult::stopped;
    }

    const std::string reply = ReplyText(body);
    host.WriteLog(Pane::codeview_result, reply + "\r\n", Colour::black);
    switch (JudgeDuplicateAnswer(reply)) {
        case DuplicateAnswer::fresh:
            host.WriteLog(Pane::Info, "状态：文章没有重复", Colour::black);
            return StageResult::passed;
        case DuplicateAnswer::duplicate:
            host.WriteLog(Pane::Info, "状态：目标网站已有该文章", Colour::red);
            article.error_code = 1;
            return StageResult::failed;
        // An unreadable reply falls through to the messages and error_code 4 below.
        case DuplicateAnswer::invalid: break;
    }
    host.WriteLog(Pane::Info, "状态：访问检查网址返回值无效", Colour::red);
    host.WriteLog(Pane::Info, "提示：1.请查看信息栏-返回信息窗以了解具体原因", Colour::green);
    host.WriteLog(Pane::Info, "提示：2.请检查发布规则-基本设置中的检查网址填写是否正确", Colour::green);
    article.error_code = 4;
    return StageResult::failed;
}

}  // namespace gw::engine
