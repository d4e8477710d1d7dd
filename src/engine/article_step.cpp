/*
 * Processes one article: it picks or loads the article, runs the stages in RunStages, and writes
 * the outcome into the article's row through the helpers of article_outcome. RunStages works in
 * this order: collection, the title item, title translation with the duplicate check, the other
 * items, downloads, building the parameters, an upload before or after the post as postsort says,
 * the publishing mark, and the post. The first stage that fails sets errflag and ends the run.
 * ProcessArticle then either leaves the row untouched after a stop, applies the retry policy to a
 * failure, or records the publication. The per-article flags on StepContext are cleared before
 * each run because ApplyRetryPolicy reads them afterwards.
 */
#include "engine/article_step.h"


#include <filesystem>
#include <optional>

#include "engine/article_outcome.h"
#include "engine/attachments.h"
#include "engine/data_items.h"
#include "engine/duplicate_check.h"
#include "engine/engine_models.h"
#include "engine/post_params.h"
#include "engine/publish.h"
#include "engine/step_failure.h"
#include "engine/work_log.h"
#include "rules/text.h"
#include "net/ftp_upload.h"
#include "store/ini_file.h"
#include "store/list_codes.h"
#include "store/loaders.h"

namespace gw::engine {
namespace {

std::filesystem::path ProgramFolder(StepContext& ctx) { return ctx.db.Folder(); }

using Outcome = UnwrittenOutcome;

bool HasDuplicateCheck(const store::PublishRule& post) {
    const std::string check = rules::TrimBlanks(post.URLchk);
    return !check.empty() && rules::AsciiLower(check) != "http://";
}

// A failure of the target site that may pass (no answer, a 5xx) sends the article back to the
// queue while attempts are left; an answer the site gave stays final.
void ApplyRetryPolicy(StepContext& ctx, const store::ArticleJob& article, Outcome& outcome) {
    // errflag 4 can only come here from article.error_code after translation or the duplicate
    // check, and 9 and 10 from a failed post; no other code is ever retried, and these only when
    // target_unreachable was set during the run.
    const bool passing = outcome.errflag == 4 || outcome.errflag == 9 || outcome.errflag == 10;
    if (!passing || !ctx.target_unreachable) return;
    // Without a duplicate check a second attempt could post the article twice, so a request that
    // may have landed stays final.
    if (ctx.post_may_have_landed && !HasDuplicateCheck(article.post)) {
        ctx.host.WriteLog(Pane::Info, "提示：发布请求已发出但没有收到回应，目标网站可能已发布该文章；发布规则没有重复检查，不再重试",
                          Colour::green);
        return;
    }
    outcome.tries = article.tries + 1;
    // The retry policy in the ini file gives the delay for this attempt number, negative once no
    // retry is left; for example, an article with tries 2 asks for the delay of attempt 3.
    const int minutes = store::LoadRetryPolicy(store::IniPath(ProgramFolder(ctx))).DelayAfter(outcome.tries);
    if (minutes < 0) {
        if (outcome.tries > 1)
            ctx.host.WriteLog(Pane::Info, "错误：目标网站仍无法访问，已尝试" + std::to_string(outcome.tries) + "次，不再重试",
                              Colour::red);
        return;
    }
    // Write then takes its retry branch, which leaves actionflag and postflag alone.
    outcome.retry = true;
    outcome.retrytime = store::LocalTimeAfterMinutes(minutes);
    ctx.host.WriteLog(Pane::Info,
                      "提示：目标网站暂时无法访问，文章退回队列，" + outcome.retrytime + "后第" +
                          std::to_string(outcome.tries) + "次重试",
                      Colour::green);
}

// The upload of the article's files, through the front end's worker or one of its own.
bool UploadFiles(StepContext& ctx, const store::ArticleJob& article, const store::PlanRecord& plan) {
    EngineHost& host = ctx.host;
    // net's colour is used as an index into this table, so its values 0 to 3 map to black, red,
    // blue and green in that order.
    const net::LogWriter log = [&host](const std::string& text, net::LogColour colour) {
        static constexpr Colour kColours[] = {Colour::black, Colour::red, Colour::blue, Colour::green};
        host.WriteLog(Pane::Info, text, kColours[static_cast<int>(colour)]);
    };
    const bool wanted = article.cj.down && article.post.FTP && !rules::TrimBlanks(article.file_list).empty();
    std::optional<net::FtpUploadWorker> own_worker;
    net::FtpUploadWorker* worker = ctx.ftp_worker;
    // own_worker lives until this function returns, so the pointer stays valid through
    // RunFtpUpload; a worker is made here only when there is something to upload.
    if (!worker && wanted) worker = &own_worker.emplace();
    // With a front-end worker, RunFtpUpload is called even when wanted is false.
    if (!worker) return true;  // nothing to upload
    const net::FtpUploadContext upload{ctx.settings, ctx.control, log, *worker, {}};
    return net::RunFtpUpload(upload, article, plan);
}


// The stages after the title; an outcome is recorded only when a stage really decided it.
StageResult RunStages(StepContext& ctx, store::ArticleJob& article, const store::PlanRecord& plan, Outcome& outcome) {
    const auto stopped = [&ctx] { return ctx.state.StopFlag.load(); };
    StageResult result = CollectArticlePages(ctx, article);
    // Only a real failure records errflag 2; a stopped result leaves the outcome unset.
    if (result == StageResult::failed) outcome.errflag = 2;
    // A stop takes precedence over any result, so a collection failure that coincides with a stop
    // is returned as stopped even though errflag 2 was set.
    if (result != StageResult::passed || stopped()) return stopped() ? StageResult::stopped : result;

    result = RunTitleItem(ctx, article);
    if (result == StageResult::failed || result == StageResult::word) {
        outcome.errflag = 3;
        // A word result is handled like a failure with errflag 3, but it also raises chkflag.
        outcome.chkflag = result == StageResult::word;
        return result;
    }
    if (stopped()) return StageResult::stopped;

    result = RunTitleTranslation(ctx, article);
    // The duplicate check runs only after a translation that passed and no stop; both stages
    // report failure through article.error_code.
    if (result == StageResult::passed && !stopped()) result = RunDuplicateCheck(ctx, article);
    if (result == StageResult::failed) {
        // Code 1 also raises postflag.
        outcome.errflag = article.error_code;
        outcome.postflag = article.error_code == 1;
    }
    if (result != StageResult::passed || stopped()) return stopped() ? StageResult::stopped : result;

    result = RunOtherItems(ctx, article);
    if (result == StageResult::failed || result == StageResult::word) {
        outcome.errflag = 6;
        outcome.chkflag = result == StageResult::word;
        return result;
    }
    // Any result other than passed, failed or word at this point is returned as stopped.
    if (result != StageResult::passed || stopped()) return StageResult::stopped;

    // From here on a failure also takes the article's downloaded files away.
    const auto fail = [&](int errflag) {
        if (stopped()) return StageResult::stopped;
        outcome.errflag = errflag;
        DeleteDownloadedFiles(article);
        return StageResult::failed;
    };
    // Under forcepost a failed download does not stop publishing; the article goes on with the
    // files it has.
    if (article.cj.down && !DownloadAttachments(ctx, article, plan, ProgramFolder(ctx))) {
        if (stopped()) return StageResult::stopped;
        if (!plan.forcepost) return fail(7);
    }
    if (stopped()) return StageResult::stopped;
    BuildPostParams(article);
    // With postsort the files go up before the post, otherwise after it; either way a failed
    // upload gives errflag 8 and removes the downloads.
    if (plan.postsort && !UploadFiles(ctx, article, plan)) return fail(8);
    if (stopped()) return StageResult::stopped;
    // Committed before the request: should the outcome never reach the row, the next start
    // knows this article may be on the target site already.
    if (!MarkPublishing(ctx, article.id)) {
        // A refused mark has already gone through EnterStoreFault; returning stopped means no
        // outcome is written over the row.
        DeleteDownloadedFiles(article);
        return StageResult::stopped;
    }
    // A stop that came before the request leaves nothing to settle; one during it keeps the mark.
    if (stopped()) {
        ClearPublishingMark(ctx, article.id);
        return StageResult::stopped;
    }
    // errflag 10 for a post with replies and 9 for a plain post, both open to ApplyRetryPolicy.
    if (article.post.isreply ? !PublishWithReplies(ctx, article) : !PublishArticle(ctx, article))
        return fail(article.post.isreply ? 10 : 9);
    if (stopped()) return StageResult::stopped;
    if (!plan.postsort && !UploadFiles(ctx, article, plan)) return fail(8);
    if (stopped()) return StageResult::stopped;
    // Only the ._tmp partials left in the folder are removed; the saved files stay.
    if (article.cj.down) DeleteUnfinishedDownloads(article);
    return StageResult::passed;
}

}  // namespace

bool ProcessArticle(StepContext& ctx, const std::string& article_id) {
    EngineHost& host = ctx.host;
    EngineState& state = ctx.state;
    store::ArticleJob article;
    try {
        if (state.StopFlag) return false;
        // An outcome an earlier step could not write is written first; while it still fails, no
        // new article is started.
        if (!WritePendingOutcome(ctx)) return false;
        const store::RecordId plan_id = store::ParseId(state.CurrentPlanId);
        // Without a valid current plan, the list step is made due and the call counts as
        // completed.
        if (!plan_id) {
            state.ListStepDue = true;
            return true;
        }
        store::RecordId id = store::ParseId(article_id);
        // A blank id is replaced by the id of the plan's first due row.
        if (rules::TrimBlanks(article_id).empty()) {
            const std::vector<WorkRow> rows = LoadWorkQuery(ctx.db, *plan_id, 1, /*due_only=*/true);
            if (rows.empty()) {
                state.ListStepDue = true;
                host.WriteLog(Pane::Info, "\r\n状态：没有待处理的文章", Colour::black);
                return true;
            }
            id = rows.front().id;
        }
        host.ClearPanes("");
        store::PlanRecord plan;
        article = store::LoadArticle(ctx.db, id, ctx.settings, plan);
        // The plan's delay becomes the interval before the next article, even when the article
        // itself failed to load.
        if (plan.found) state.ArticleInterval = plan.plandelay;
        if (!article.loaded) {
            host.WriteLog(Pane::Info, article.message, Colour::red);
            return false;
        }
        // The per-run limit applies only in automatic mode with a positive postnum; for example,
        // postnum 5 with 5 already published ends here and makes the list step due.
        if (state.AutoMode && plan.postnum > 0 && state.PublishedThisRun >= plan.postnum) {
            state.ListStepDue = true;
            host.WriteLog(Pane::Info, "\r\n状态：已达到本次方案执行发布文章最大数量", Colour::black);
            return true;
        }
        // The article's own plan becomes current, which matters when the caller passed the id.
        state.CurrentPlanId = std::to_string(article.planid);
        BlankLine(host, Pane::Info);
        host.WriteLog(Pane::Info, LogTime() + "\r\n" + "执行：开始处理文章： " + article.title, Colour::blue);
        host.WriteLog(Pane::codeview_result, "--------------------------\r\n", Colour::grey);
        host.WriteLog(Pane::codeview_result, ">>采集文章标题：", Colour::green);
        host.WriteLog(Pane::codeview_result, LogTime() + " " + article.title + "\r\n", Colour::blue);

        Outcome outcome;
        outcome.id = article.id;
        outcome.tries = article.tries;
        // The mark of a publication whose outcome never reached the row: the duplicate check of
        // the run below settles it; without one, it is left for the user.
        const bool interrupted = article.error_code == store::kErrPublishing;
        // Cleared so the stages start with no error code; interrupted keeps the earlier value.
        article.error_code = 0;
        if (interrupted) {
            if (!HasDuplicateCheck(article.post)) {
                host.WriteLog(Pane::Info, "错误：该文章上次发布后未能记录结果，发布规则没有重复检查，请核对目标网站后手动处理",
                              Colour::red);
                outcome.errflag = store::kErrOutcomeUnknown;
                // kErrOutcomeUnknown is written as a final outcome, so the row leaves the queue
                // for the user to settle.
                WriteOutcome(ctx, outcome);
                return false;
            }
            host.WriteLog(Pane::Info, "提示：该文章上次发布后未能记录结果，由重复检查确定是否已发布", Colour::green);
        }
        // The stages of this run fill these flags and ApplyRetryPolicy reads them, so each article
        // starts with them false.
        ctx.target_unreachable = false;
        ctx.post_may_have_landed = false;
        ctx.untranslated_noted = false;
        const StageResult result = RunStages(ctx, article, plan, outcome);
        bool completed = false;
        // A stop overrides any result: the files are removed and no outcome is written, so the row
        // stays unprocessed and can be taken again.
        if (state.StopFlag) {
            DeleteDownloadedFiles(article);
        } else if (result == StageResult::failed || result == StageResult::word) {
            // The retry policy runs before the write because it may turn the outcome into a retry
            // and raise tries.
            ApplyRetryPolicy(ctx, article, outcome);
            WriteOutcome(ctx, outcome);
        } else if (result == StageResult::passed) {
            outcome.errflag = 0;
            outcome.postflag = true;
            outcome.posttime = true;
            // Counted as published only when the outcome reached the row; otherwise it waits in
            // PendingOutcome and the step returns false.
            if (WriteOutcome(ctx, outcome)) {
                if (state.AutoMode) ++state.PublishedThisRun;
                host.WriteLog(Pane::Info, LogTime() + "\r\n" + "状态：文章处理结束", Colour::blue);
                completed = true;
            }
        }
        return completed;
    } catch (const store::StoreError& error) {
        // A read the store refused (busy, I/O error): the article's row is as it was.
        host.WriteLog(Pane::Info, std::string("警告：") + error.what(), Colour::red);
        EnterStoreFault(ctx, error.what());
        // Both kinds of exception stop the loop and clear BusyFlag, so no further step starts from
        // this one's state.
        state.StopFlag = true;
        state.BusyFlag = false;
        return false;
    } catch (const std::exception& error) {
        ReportStepException(host, state, error);
        state.StopFlag = true;
        state.BusyFlag = false;
        return false;
    }
}

}  // namespace gw::engine
