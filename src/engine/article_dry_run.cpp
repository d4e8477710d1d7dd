#include "engine/article_dry_run.h"

#include "engine/article_step.h"
#include "engine/data_items.h"
#include "engine/post_params.h"
#include "engine/publish_params.h"

namespace gw::engine {
namespace {

// Read-only for as long as it lives; the connection's own settings come back after.
class QueryOnly {
public:
    explicit QueryOnly(store::Connection& db) : db_(db) { db_.Execute("PRAGMA query_only = ON"); }
    ~QueryOnly() {
        try {
            db_.Execute("PRAGMA query_only = OFF");
        } catch (const store::StoreError&) {
            // The connection is closed right after a dry run; nothing else uses it.
        }
    }
    QueryOnly(const QueryOnly&) = delete;
    QueryOnly& operator=(const QueryOnly&) = delete;

private:
    store::Connection& db_;
};

}  // namespace

bool DryRunArticle(StepContext& ctx, store::RecordId plan_id, const std::string& url, const TestWriter& write) {
    const QueryOnly query_only(ctx.db);
    store::PlanRecord plan;
    store::ArticleJob article = store::LoadTestArticle(ctx.db, plan_id, url, ctx.settings, plan);
    if (!article.loaded) {
        write(">>错误：" + article.message, TestColour::red);
        return false;
    }
    write(">>文章网址：", TestColour::blue);
    write(url, TestColour::black);
    write(kTestClosingLine, TestColour::green);
    // A stage counts only when it passed and no stop was requested; a word result, a failure and a
    // stop all give the same red line naming the stage.
    const auto stage = [&](StageResult result, const char* what) {
        if (result == StageResult::passed && !ctx.state.StopFlag) return true;
        write(std::string(">>错误：") + what, TestColour::red);
        return false;
    };
    try {
        if (!stage(CollectArticlePages(ctx, article), "采集文章网页失败")) return false;
        if (!stage(RunTitleItem(ctx, article), "标题数据项未通过")) return false;
        if (!stage(RunTitleTranslation(ctx, article), "标题翻译失败")) return false;
        if (!stage(RunOtherItems(ctx, article), "数据项未通过")) return false;
    } catch (const store::StoreError& error) {
        write(std::string(">>错误：") + error.what(), TestColour::red);
        return false;
    }
    // The target's duplicate check, the downloads and the uploads are left out: they reach the
    // target or the program's folders.
    write(">>警告：试运行不查询目标网站是否已有该文章，不下载文件，不上传文件", TestColour::purple);
    write(">>数据项：", TestColour::blue);
    for (const store::DataItem& item : article.items) {
        write(item.name + "：", TestColour::teal);
        write(item.value, TestColour::black);
    }
    write(kTestClosingLine, TestColour::green);
    // Parameters are built only after every stage passed; ShownValue then decides how each one is
    // displayed, given the article's publish rule.
    BuildPostParams(article);
    const AssembledParams params = AssembleParams(article, rules::ProcessRandom());
    write(">>发布参数（未发送）：", TestColour::blue);
    for (const auto& [name, value] : params.lines) {
        write(name + "：", TestColour::teal);
        write(ShownValue(article.post, name, value), TestColour::black);
    }
    write(kTestClosingLine, TestColour::green);
    return true;
}

}  // namespace gw::engine
