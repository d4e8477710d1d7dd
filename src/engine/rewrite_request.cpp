#include "engine/rewrite_request.h"

#include "engine/synonym_request.h"
#include "engine/synonym_worker.h"
#include "rules/random.h"
#include "rules/synonyms.h"

namespace gw::engine {

bool RewriteWanted(const store::IntermediateRule& key) { return !key.synword.empty() || key.psortlevel > 0; }

std::string RequestRewrite(StepContext& ctx, const store::IntermediateRule& key, std::string_view value) {
    if (ctx.synonym_worker) {
        return RunSynonymRequest(ctx.host, ctx.state, ctx.settings.readtimeout, *ctx.synonym_worker,
                                 std::string(value), key.synword, key.psortlevel);
    }
    ctx.host.Pump();
    return rules::RewriteText(value, key.synword, key.psortlevel, rules::ProcessRandom(), &ctx.state.StopFlag);
}

}  // namespace gw::engine
