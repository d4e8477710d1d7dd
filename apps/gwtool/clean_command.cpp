// gwtool clean: a value through one cleaning group of a collection rule's zhengliitem text, as
// the editor's cleaning test runs it (no article).
#include <iostream>

#include "cli.h"
#include "text_options.h"
#include "platform/codepage.h"
#include "rules/cleaning.h"
#include "store/cleaning_pairs.h"

namespace gwtool {

int RunClean(const Args& args) {
    constexpr const char* kCleanUsage = "usage: gwtool clean GROUPS_FILE GROUP VALUE_FILE [--trim] [--seed N]";
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    if (args.positional().size() != 3) return Fail(kUsage, kCleanUsage);
    const std::string& groups_path = args.positional()[0];
    const std::string& group = args.positional()[1];
    const std::string& value_path = args.positional()[2];
    // Standard input can be read only once, so it can feed either the groups or the value, not
    // both.
    if (groups_path == "-" && value_path == "-") return Fail(kUsage, "only one of GROUPS_FILE and VALUE_FILE can be -");
    std::optional<gw::rules::RandomEngine> seeded;
    if (const auto seed = args.value("seed")) {
        const auto n = ParseNumber(*seed);
        if (!n) return Fail(kUsage, "--seed needs a whole number, not " + *seed);
        // A --seed makes every random choice of the cleaning repeatable between runs; without it,
        // ProcessRandom is used.
        seeded.emplace(static_cast<gw::rules::RandomEngine::result_type>(*n));
    }
    const auto groups = ReadInput(groups_path);
    if (!groups) return Fail(kUnreadable, "cannot read " + groups_path);
    const auto value = ReadInput(value_path);
    if (!value) return Fail(kUnreadable, "cannot read " + value_path);

    std::vector<gw::rules::CleaningRule> rules;
    // Both inputs go through DecodeLegacyText. Each search/replacement pair of the named group
    // becomes one rule, in the order ReadCleaningGroup returns them.
    for (auto& pair : gw::store::ReadCleaningGroup(gw::platform::DecodeLegacyText(*groups), group))
        rules.push_back({std::move(pair.search), std::move(pair.replacement)});
    // An unknown group name is only a warning: the value is still passed through an empty rule
    // list and printed.
    if (rules.empty()) std::cerr << "gwtool: warning: no rules in a group named " << group << '\n';

    gw::rules::CleaningContext context;
    context.trim_rules = args.flag("trim");
    context.now = gw::rules::CurrentLocalTime();
    context.hooks = StderrWarnings();
    std::cout << gw::rules::ApplyCleaningGroup(rules, gw::platform::DecodeLegacyText(*value), context,
                                               seeded ? *seeded : gw::rules::ProcessRandom())
              << '\n';
    return kOk;
}

}  // namespace gwtool
