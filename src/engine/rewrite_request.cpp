#include "engine/rewrite_request.h"

#include "engine/synonym_request.h"
#include "engine/synonym_worker.h"
#include "rules/random.h"
#include "rules/synonyms.h"
#include "rules/text.h"

namespace gw::engine {

// The paragraph shuffle belongs to the synonym request: without a table there is no request.
bool RewriteWanted(const store::IntermediateRule& key) { return !rules::TrimBlanks(key.synword).empty(); }

std::string RequestRewrite(StepContext& ctx, const store::IntermediateRule& key, std::string_view value) {
    if (ctx.synonym_worker) {
        return RunSynonymRequest(ctx.host, ctx.state, ctx.settings.readtimeout, *ctx.synonym_worker,
                                 std::string(value), key.synword, key.psortlevel);
    }
    ctx.host.Pump();
    return rules::RewriteText(value, key.synword, key.psortlevel, rules::ProcessRandom(), &ctx.state.StopFlag);
}

}  // namespace gw::engine
