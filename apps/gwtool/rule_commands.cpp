// gwtool match / item / region: a rule file against a page file.
#include <iostream>

#include "cli.h"
#include "net/page_text.h"
#include "platform/codepage.h"
#include "rules/match.h"

namespace gwtool {
namespace {

// Holds the rule and the page after decoding, ready for the rule functions.
struct RuleAndPage {
    std::string rule;
    std::string page;
};

// Reads RULE and PAGE; returns an exit code on failure.
int LoadRuleAndPage(const Args& args, const char* usage, RuleAndPage& out) {
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    if (args.positional().size() != 2) return Fail(kUsage, usage);
    const std::string& rule_path = args.positional()[0];
    const std::string& page_path = args.positional()[1];
    // Standard input can be read only once, so only one of the two can be "-".
    if (rule_path == "-" && page_path == "-") return Fail(kUsage, "only one of RULE and PAGE can be standard input");
    const auto rule = ReadInput(rule_path);
    if (!rule) return Fail(kUnreadable, "cannot read " + rule_path);
    const auto page = ReadInput(page_path);
    if (!page) return Fail(kUnreadable, "cannot read " + page_path);
    // The rule is decoded as legacy text, while the page is decoded with kCharsetDetect.
    out.rule = gw::platform::DecodeLegacyText(*rule);
    out.page = gw::net::DecodePageText(*page, gw::net::kCharsetDetect);
    return kOk;
}

gw::rules::MatchHooks WarnOnStderr() {
    gw::rules::MatchHooks hooks;
    // Each warning the rule functions raise goes to standard error, so the results on standard
    // output stay clean.
    hooks.warn = [](const std::string& text) { std::cerr << "gwtool: warning: " << text << '\n'; };
    return hooks;
}

}  // namespace

int RunMatch(const Args& args) {
    RuleAndPage in;
    // A nonzero code means LoadRuleAndPage has already printed the reason, so it is returned
    // unchanged.
    if (int rc = LoadRuleAndPage(args, "usage: gwtool match RULE PAGE [--all]", in)) return rc;
    const auto entries = gw::rules::MatchRule(in.rule, in.page, args.flag("all"), WarnOnStderr());
    std::cout << '[';
    // The JSON array is written by hand: one object per match, separated by ",\n ", with each
    // field added through AppendMember. No matches prints "[]".
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) std::cout << ",\n ";
        JsonValue entry = JsonValue::object();
        for (const auto& field : entries[i]) gw::rules::AppendMember(entry, field.name, field.text);
        std::cout << JsonText(entry);
    }
    std::cout << "]\n";
    return kOk;
}

int RunItem(const Args& args) {
    RuleAndPage in;
    if (int rc = LoadRuleAndPage(args, "usage: gwtool item RULE PAGE [--many]", in)) return rc;
    std::cout << gw::rules::ExtractItemValue(in.rule, in.page, args.flag("many"), WarnOnStderr()) << '\n';
    return kOk;
}

int RunRegion(const Args& args) {
    RuleAndPage in;
    if (int rc = LoadRuleAndPage(args, "usage: gwtool region RULE PAGE", in)) return rc;
    std::cout << gw::rules::ExtractRegion(in.rule, in.page, WarnOnStderr()) << '\n';
    return kOk;
}

}  // namespace gwtool
