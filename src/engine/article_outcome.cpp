/*
 * Keeps an article's row of table list in step with what was sent to the target site.
 * MarkPublishing commits the publishing mark before the request, and ClearPublishingMark removes
 * it when nothing was sent. WriteOutcome writes the final flags in up to three attempts, half a
 * second apart. An outcome that still cannot be written is kept in EngineState::PendingOutcome,
 * and WritePendingOutcome writes it before the next article. Every refused write ends in
 * EnterStoreFault, which sets the pause the loop waits out.
 */
#include "engine/article_outcome.h"

#include "engine/wait_pumping.h"
#include "platform/test_pause.h"
#include "store/list_codes.h"

namespace gw::engine {
namespace {

constexpr int kOutcomeWrites = 3;
constexpr int kOutcomeWritePauseMs = 500;

// A retry updates only errflag, chkflag, tries and retrytime, leaving actionflag and postflag as
// they were, so the row stays unprocessed; a final outcome sets actionflag to 1. The case
// expressions only ever raise chkflag, postflag and posttime, never clear them.
void Write(store::Connection& db, const UnwrittenOutcome& outcome) {
    if (outcome.retry) {
        db.Execute(
            "update list set errflag=?, chkflag=case when ? then 1 else chkflag end, tries=?, retrytime=? where id=?",
            outcome.errflag, outcome.chkflag, outcome.tries, outcome.retrytime, outcome.id);
        return;
    }
    db.Execute(
        "update list set errflag=?, chkflag=case when ? then 1 else chkflag end, postflag=case when ? then 1 else "
        "postflag end, actionflag=1, posttime=case when ? then now() else posttime end, tries=? where id=?",
        outcome.errflag, outcome.chkflag, outcome.postflag, outcome.posttime, outcome.tries, outcome.id);
}

}  // namespace

bool IsStoreFailure(const std::exception& error) {
    const auto* store_error = dynamic_cast<const store::StoreError*>(&error);
    // Only a StoreError counts, and only when MachineFault says so; any other exception, and a
    // StoreError without a machine fault, gives false.
    return store_error && store_error->MachineFault();
}

bool IsPassingFailure(bool answered, int status) {
    // Worked cases: 503 passes whether answered or not; an answered 404 is final; status 0 with no
    // answer passes; an unanswered 404 is final too, since status is not below 400.
    if (status >= 500) return true;
    return !answered && (status < 400);
}

void EnterStoreFault(StepContext& ctx, const std::string& cause) {
    ctx.state.StorePauseSeconds = kStorePauseSeconds;
    ctx.host.WriteLog(Pane::Info,
                      "错误：数据库" + std::string(store::kDatabaseFileName) + "无法写入，暂停工作" +
                          std::to_string(kStorePauseSeconds) + "秒后重试（原因：" + cause + "）",
                      Colour::red);
}

bool MarkPublishing(StepContext& ctx, std::int64_t id) {
    try {
        // The actionflag=0 condition leaves rows that are already settled as they are.
        ctx.db.Execute("update list set errflag=? where id=? and actionflag=0", store::kErrPublishing, id);
        return true;
    } catch (const std::exception& error) {
        ctx.host.WriteLog(Pane::Info, "错误：不能标记文章为发布中，文章未发布", Colour::red);
        EnterStoreFault(ctx, error.what());
        return false;
    }
}

void ClearPublishingMark(StepContext& ctx, std::int64_t id) {
    try {
        // Only the mark this module set is removed: a row whose errflag changed since, or that is
        // already settled, keeps its values.
        ctx.db.Execute("update list set errflag=0 where id=? and actionflag=0 and errflag=?", id, store::kErrPublishing);
    } catch (const std::exception& error) {
        ctx.host.WriteLog(Pane::Info, std::string("警告：") + error.what(), Colour::red);
    }
}

bool WriteOutcome(StepContext& ctx, const UnwrittenOutcome& outcome) {
    platform::TestPausePoint("outcome-write");
    std::string cause;
    for (int write = 1; write <= kOutcomeWrites; ++write) {
        try {
            Write(ctx.db, outcome);
            ctx.state.PendingOutcome.reset();
            return true;
        } catch (const std::exception& error) {
            cause = error.what();
            ctx.host.WriteLog(Pane::Info,
                              "警告：文章处理结果写入失败（第" + std::to_string(write) + "次，原因：" + cause + "）",
                              Colour::purple);
        }
        // Not cut short by a stop: the outcome of a post that went out must not be dropped.
        if (write < kOutcomeWrites) WaitPumping(ctx.host, EngineState{}, kOutcomeWritePauseMs);
    }
    // Stored before the fault is entered, so the next WritePendingOutcome finds it even though
    // this write was given up.
    ctx.state.PendingOutcome = outcome;
    ctx.host.WriteLog(Pane::Info, "错误：文章处理结果未能写入数据库，文章不会再次处理，恢复后补写", Colour::red);
    EnterStoreFault(ctx, cause);
    return false;
}

bool WritePendingOutcome(StepContext& ctx) {
    if (!ctx.state.PendingOutcome) return true;
    // A copy, because WriteOutcome itself resets or reassigns PendingOutcome while it works.
    const UnwrittenOutcome outcome = *ctx.state.PendingOutcome;
    if (!WriteOutcome(ctx, outcome)) return false;
    ctx.host.WriteLog(Pane::Info, "状态：未写入的文章处理结果已补写", Colour::black);
    return true;
}

}  // namespace gw::engine
