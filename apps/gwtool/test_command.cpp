// gwtool test: a collection rule's step tests from a shell, printing the lines the rule window's
// info window shows (coloured only on a terminal).
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "cli.h"
#include "engine/engine_host.h"
#include "engine/article_dry_run.h"
#include "engine/engine_state.h"
#include "engine/step_context.h"
#include "engine/step_test.h"
#include "platform/program_folder.h"
#include "rules/text.h"
#include "store/connection.h"
#include "store/loaders.h"
#include "store/settings.h"

namespace gwtool {
namespace {

constexpr const char* kTestUsage =
    "usage: gwtool test RULE_ID|plan:PLAN_ID area|entries|addresses [--url URL | --page FILE] --folder DIR\n"
    "       gwtool test plan:PLAN_ID article --url URL --folder DIR";

// The work log lines of the fetch (retries and their causes) go to standard error.
class ConsoleHost : public gw::engine::EngineHost {
public:
    void WriteLog(gw::engine::Pane, const std::string& text, gw::engine::Colour) override { std::cerr << text << '\n'; }
    void Pump() override {}
    void ShowMessage(const std::string& text) override { std::cerr << text << '\n'; }
};

const char* AnsiOf(gw::engine::TestColour colour) {
    using gw::engine::TestColour;
    switch (colour) {
        case TestColour::black: return "\x1b[0m";
        case TestColour::blue: return "\x1b[34m";
        case TestColour::green: return "\x1b[32m";
        case TestColour::red: return "\x1b[31m";
        case TestColour::purple: return "\x1b[35m";
        case TestColour::teal: return "\x1b[36m";
        case TestColour::maroon: return "\x1b[33m";
    }
    return "\x1b[0m";
}

// Lines end in "\n" on a terminal or in a file alike; the CR of CR LF is dropped.
std::string PlainLines(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != '\r') out += c;
    return out;
}

std::optional<gw::engine::ListTestStep> StepOf(const std::string& word) {
    static const std::map<std::string, gw::engine::ListTestStep> steps{
        {"area", gw::engine::ListTestStep::region},
        {"entries", gw::engine::ListTestStep::entries},
        {"addresses", gw::engine::ListTestStep::addresses}};
    const auto found = steps.find(word);
    if (found == steps.end()) return std::nullopt;
    return found->second;
}

}  // namespace

int RunTest(const Args& args) {
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown() + "\n" + kTestUsage);
    if (args.positional().size() != 2 || !args.value("folder")) return Fail(kUsage, kTestUsage);
    if (args.value("url") && args.value("page")) return Fail(kUsage, kTestUsage);
    const bool article = args.positional()[1] == "article";
    const auto step = StepOf(args.positional()[1]);
    if (!step && !article) return Fail(kUsage, "unknown step " + args.positional()[1] + "\n" + kTestUsage);

    std::string error;
    const auto folder = gw::platform::ResolveProgramFolder(args.value("folder"), error);
    std::optional<gw::store::Connection> db;
    if (folder) db = gw::store::OpenDatabase(*folder, error);
    if (!db) return Fail(kUnreadable, error);
    gw::store::Settings settings;
    if (!gw::store::LoadSettings(*db, settings, error)) return Fail(kUnreadable, "the settings cannot be read: " + error);

    const bool colours = isatty(STDOUT_FILENO) != 0;
    const gw::engine::TestWriter print = [colours](const std::string& text, gw::engine::TestColour colour) {
        if (colours) std::cout << AnsiOf(colour);
        std::cout << PlainLines(text);
        if (colours) std::cout << "\x1b[0m";
        std::cout << '\n';
    };
    ConsoleHost host;
    gw::engine::EngineState state;
    state.BusyFlag = true;
    gw::engine::StepContext ctx(host, state, *db, settings);

    const std::string id_text = args.positional()[0];
    if (article) {
        if (!id_text.starts_with("plan:") || !args.value("url")) return Fail(kUsage, kTestUsage);
        return gw::engine::DryRunArticle(ctx, gw::store::ParseId(id_text.substr(5)), *args.value("url"), print)
                   ? kOk
                   : kFailed;
    }
    gw::store::RecordId rule_id;
    if (id_text.starts_with("plan:")) {
        const gw::store::PlanRecord plan = gw::store::LoadPlan(*db, gw::store::ParseId(id_text.substr(5)));
        if (plan.rulecj == 0) return Fail(kFailed, "no plan " + id_text.substr(5) + " with a collection rule");
        rule_id = plan.rulecj;
    } else {
        rule_id = gw::store::ParseId(id_text);
    }
    gw::store::CollectionRule rule = gw::store::LoadCollectRule(*db, rule_id, settings);
    if (!rule.found) return Fail(kFailed, rule.message.empty() ? "no collection rule " + id_text : rule.message);

    std::optional<std::string> page;
    if (const auto file = args.value("page")) {
        page = ReadInput(*file);
        if (!page) return Fail(kUnreadable, "cannot read " + *file);
    }
    // --url stands in for the rule's list addresses.
    if (const auto url = args.value("url")) rule.Urllist = *url;

    gw::engine::RunListTest(ctx, rule, *step, page, print);
    return kOk;
}

}  // namespace gwtool
