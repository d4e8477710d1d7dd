#include "engine/article_step.h"

#include <SQLiteCpp/Exception.h>

#include <filesystem>

#include "engine/attachments.h"
#include "engine/data_items.h"
#include "engine/engine_models.h"
#include "engine/post_params.h"
#include "engine/work_log.h"
#include "rules/text.h"
#include "store/loaders.h"

namespace gw::engine {
namespace {

struct Outcome {
    int errflag = 0;
    bool chkflag = false;
    bool postflag = false;
    bool posttime = false;
};

void RecordOutcome(StepContext& ctx, std::int64_t id, const Outcome& outcome) {
    ctx.db.Execute(
        "update list set errflag=?, chkflag=case when ? then 1 else chkflag end, postflag=case when ? then 1 else "
        "postflag end, actionflag=1, posttime=case when ? then now() else posttime end where id=?",
        outcome.errflag, outcome.chkflag, outcome.postflag, outcome.posttime, id);
}

// The stage a later build adds: the article waits for it, unprocessed.
StageResult Unbuilt(StepContext& ctx, const std::string& stage) {
    ctx.host.WriteLog(Pane::Info, "提示：本版本尚未提供" + stage + "，文章保留为未处理", Colour::red);
    return StageResult::unbuilt;
}

StageResult DuplicateCheck(StepContext& ctx, const store::TRDataFile& article) {
    ctx.host.WriteLog(Pane::Info, "执行：检查文章重复", Colour::black);
    const std::string address = rules::TrimBlanks(article.post.URLchk);
    if (address.empty() || rules::AsciiLower(address) == "http://") return StageResult::passed;
    return Unbuilt(ctx, "文章重复检查");
}

// The folder of gw.db is the program folder.
std::filesystem::path ProgramFolder(StepContext& ctx) {
    return std::filesystem::path(ctx.db.Database().getFilename()).parent_path();
}

// The stages after the title; an outcome is recorded only when a stage really decided it.
StageResult RunStages(StepContext& ctx, store::TRDataFile& article, const store::TRDataPlan& plan, Outcome& outcome) {
    const auto stopped = [&ctx] { return ctx.state.StopFlag.load(); };
    StageResult result = CollectArticlePages(ctx, article);
    if (result == StageResult::failed) outcome.errflag = 2;
    if (result != StageResult::passed || stopped()) return stopped() ? StageResult::stopped : result;

    result = RunTitleItem(ctx, article);
    if (result == StageResult::failed || result == StageResult::word) {
        outcome.errflag = 3;
        outcome.chkflag = result == StageResult::word;
        return result;
    }
    if (stopped()) return StageResult::stopped;

    result = RunTitleTranslation(ctx, article);
    if (result == StageResult::passed) result = DuplicateCheck(ctx, article);
    if (result == StageResult::failed) {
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
    if (result != StageResult::passed || stopped()) return StageResult::stopped;

    if (article.cj.down && !DownloadAttachments(ctx, article, plan, ProgramFolder(ctx))) {
        outcome.errflag = 7;
        if (!plan.forcepost) {
            DeleteDownloadedFiles(article);
            return StageResult::failed;
        }
    }
    if (stopped()) return StageResult::stopped;
    BuildPostParams(article);
    if (plan.postsort && article.post.FTP) return Unbuilt(ctx, "附件上传");
    return Unbuilt(ctx, "文章发布");
}

}  // namespace

bool ProcessArticle(StepContext& ctx, const std::string& article_id) {
    EngineHost& host = ctx.host;
    EngineState& state = ctx.state;
    store::TRDataFile article;
    try {
        if (state.StopFlag) return false;
        const store::RecordId plan_id = store::ParseId(state.CurrentPlanId);
        if (!plan_id) {
            state.ListStepDue = true;
            return true;
        }
        store::RecordId id = store::ParseId(article_id);
        if (rules::TrimBlanks(article_id).empty()) {
            const std::vector<WorkRow> rows = LoadWorkQuery(ctx.db, *plan_id);
            if (rows.empty()) {
                state.ListStepDue = true;
                host.WriteLog(Pane::Info, "\r\n状态：没有待处理的文章", Colour::black);
                return true;
            }
            id = rows.front().id;
        }
        host.ClearPanes("");
        store::TRDataPlan plan;
        article = store::LoadArticle(ctx.db, id, ctx.settings, plan);
        if (plan.found) state.ArticleInterval = plan.plandelay;
        if (!article.loaded) {
            host.WriteLog(Pane::Info, article.message, Colour::red);
            return false;
        }
        if (state.AutoMode && plan.postnum > 0 && state.PublishedThisRun >= plan.postnum) {
            state.ListStepDue = true;
            host.WriteLog(Pane::Info, "\r\n状态：已达到本次方案执行发布文章最大数量", Colour::black);
            return true;
        }
        state.CurrentPlanId = std::to_string(article.planid);
        BlankLine(host, Pane::Info);
        host.WriteLog(Pane::Info, LogTime() + "\r\n" + "执行：开始处理文章： " + article.title, Colour::blue);
        host.WriteLog(Pane::codeview_result, "--------------------------\r\n", Colour::grey);
        host.WriteLog(Pane::codeview_result, ">>采集文章标题：", Colour::green);
        host.WriteLog(Pane::codeview_result, LogTime() + " " + article.title + "\r\n", Colour::blue);

        Outcome outcome;
        const StageResult result = RunStages(ctx, article, plan, outcome);
        bool completed = false;
        if (state.StopFlag) {
            DeleteDownloadedFiles(article);
        } else if (result == StageResult::failed || result == StageResult::word) {
            RecordOutcome(ctx, article.id, outcome);
        } else if (result == StageResult::passed) {
            outcome = Outcome{0, false, true, true};
            RecordOutcome(ctx, article.id, outcome);
            if (state.AutoMode) ++state.PublishedThisRun;
            host.WriteLog(Pane::Info, LogTime() + "\r\n" + "状态：文章处理结束", Colour::blue);
            completed = true;
        }
        return completed;
    } catch (const std::exception& error) {
        host.WriteLog(Pane::Info, std::string("警告：") + error.what(), Colour::red);
        state.StopFlag = true;
        state.BusyFlag = false;
        return false;
    }
}

}  // namespace gw::engine
