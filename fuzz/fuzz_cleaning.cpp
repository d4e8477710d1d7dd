// A cleaning rule applied to a value: value NUL find NUL replacement.
#include <array>

#include "fuzz_input.h"
#include "rules/cleaning.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The pieces are the value, the find text and the replacement.
    const auto pieces = gwfuzz::Pieces(data, size, 3);
    gw::rules::CleaningContext context;
    // A fixed clock and a seed of 1 make each input give the same result on every run.
    context.now = gw::rules::LocalTime{2009, 3, 7, 8, 5, 9};
    context.hooks.warn = [](const std::string&) {};
    gw::rules::ArticleRefs article;
    article.link = "http://site.invalid/a.html";
    context.article = &article;
    gw::rules::RandomEngine random(1);
    // The fuzzed rule runs first, then a fixed rule that swaps the two captured items around an x.
    const std::array<gw::rules::CleaningRule, 2> group{{
        {std::string(pieces[1]), std::string(pieces[2])},
        {"<%itemdata1%>x<%itemdata2%>", "<%itemdata2%><%itemdata1%>"},
    }};
    (void)gw::rules::ApplyCleaningGroup(group, pieces[0], context, random);
    // The second pass trims rules and applies only the fuzzed one.
    context.trim_rules = true;
    (void)gw::rules::ApplyCleaningGroup(std::span(group).first(1), pieces[0], context, random);
    (void)gw::rules::ApplyNotEqualRule(pieces[0], pieces[1], pieces[2]);
    return 0;
}
