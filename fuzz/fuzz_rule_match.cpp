// Rule text to pattern, and the pattern matched: rule NUL subject.
#include "fuzz_input.h"
#include "rules/match.h"
#include "rules/pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The rule is everything before the first NUL; the subject keeps the rest, later NULs
    // included.
    const auto pieces = gwfuzz::Pieces(data, size, 2);
    const std::string_view rule = pieces[0];
    const std::string_view subject = pieces[1];
    // The hook that takes a string drops it, so the run stays quiet.
    const gw::rules::MatchHooks hooks{{}, [](const std::string&) {}};
    (void)gw::rules::EscapePatternText(rule);
    (void)gw::rules::MatchRuleToPattern(rule);
    (void)gw::rules::MatchRule(rule, subject, true, hooks);
    (void)gw::rules::ExtractRegion(rule, subject, hooks);
    (void)gw::rules::ExtractItemValue(rule, subject, true, hooks);
    (void)gw::rules::ExtractItemValue(rule, subject, false, hooks);
    // ExtractItemValue was called with both flag values above, so both of its paths are covered.
    return 0;
}
