#include "engine/translation.h"

#include "rules/text.h"

namespace gw::engine {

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

bool TranslatesParam(const store::PublishRule& post, const std::string& name) {
    return post.TransLang != 0 && !name.empty() && rules::FindText("," + name + ",", post.TransParas, false) != 0;
}

}  // namespace gw::engine
