#include "engine/translation.h"

#include "rules/text.h"

namespace gw::engine {
namespace {

// The work log's line for a text that came back untranslated; empty when there is nothing to say.
std::string WhyUntranslated(net::TranslateOutcome outcome, int service) {
    switch (outcome) {
        case net::TranslateOutcome::not_offered: return "警告：未翻译，所选翻译平台不提供该翻译语言";
        case net::TranslateOutcome::unconfigured:
            return std::string("警告：未翻译，Gleanwright.ini 的 [translate] 节没有设置 ") +
                   (service == net::kTranslateYoudao ? "youdao" : "google") + " 的地址";
        case net::TranslateOutcome::failed: return "警告：未翻译，访问翻译系统失败";
        case net::TranslateOutcome::unusable: return "警告：未翻译，翻译系统反馈信息中没有译文";
        case net::TranslateOutcome::translated:
        case net::TranslateOutcome::stopped: break;
    }
    return {};
}

}  // namespace

net::TranslateContext TranslationOf(StepContext& ctx) {
    EngineHost& host = ctx.host;
    return net::TranslateContext{ctx.Net(), ctx.translation, [&host](net::TranslateNote kind, const std::string& text) {
                                     if (kind == net::TranslateNote::Retry)
                                         host.WriteLog(Pane::Info, text, Colour::green);
                                     else if (kind == net::TranslateNote::Cause)
                                         host.WriteLog(Pane::Info, text, Colour::red);
                                     else
                                         host.WriteLog(Pane::codeview, text, Colour::black);
                                 }};
}

std::string TranslateForArticle(StepContext& ctx, const store::ArticleJob& article, const std::string& text,
                                bool& translated) {
    const store::PublishRule& post = article.post;
    net::TranslateOutcome outcome = net::TranslateOutcome::failed;
    std::string result = net::Translate(TranslationOf(ctx), post.transmod, post.TransLang, post.codepage, text,
                                        article.cj.accessdelay, &outcome);
    translated = outcome == net::TranslateOutcome::translated;
    const std::string why = WhyUntranslated(outcome, post.transmod);
    if (!why.empty() && !ctx.untranslated_noted && !ctx.state.StopFlag) {
        ctx.untranslated_noted = true;
        ctx.host.WriteLog(Pane::Info, why, Colour::red);
    }
    return result;
}

bool TranslatesParam(const store::PublishRule& post, const std::string& name) {
    return post.TransLang != 0 && !name.empty() && rules::FindText("," + name + ",", post.TransParas, false) != 0;
}

}  // namespace gw::engine
