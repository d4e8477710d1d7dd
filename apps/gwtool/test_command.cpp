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
#include "engine/page_fetch.h"
#include "engine/step_context.h"
#include "engine/step_test.h"
#include "engine/step_test_fields.h"
#include "platform/program_folder.h"
#include "rules/blocks.h"
#include "rules/text.h"
#include "store/item_flags.h"
#include "store/connection.h"
#include "store/store_open.h"
#include "store/loaders.h"
#include "store/settings.h"

namespace gwtool {
namespace {

// The word after the rule or plan id picks which of these forms applies.
constexpr const char* kTestUsage =
    "usage: gwtool test RULE_ID|plan:PLAN_ID area|entries|addresses [--url URL | --page FILE] --folder DIR\n"
    "       gwtool test RULE_ID|plan:PLAN_ID item --item NAME (--page FILE | --url URL) --folder DIR\n"
    "       gwtool test RULE_ID|plan:PLAN_ID page-rule|page-address|paging-area|paging-links|paging-addresses|\n"
    "                   logic-split|logic-paging|cleaning|files [--name NAME] [--url URL | --page FILE] --folder DIR\n"
    "       gwtool test plan:PLAN_ID article --url URL --folder DIR";

// The work log lines of the fetch (retries and their causes) go to standard error.
class ConsoleHost : public gw::engine::EngineHost {
public:
    // The pane and colour are dropped, and messages also go to standard error, so standard output
    // carries only the test lines.
    void WriteLog(gw::engine::Pane, const std::string& text, gw::engine::Colour) override { std::cerr << text << '\n'; }
    void Pump() override {}
    bool HasWindows() const override { return false; }
    void ShowMessage(const std::string& text) override { std::cerr << text << '\n'; }
};

// The basic eight-colour SGR codes are used; black maps to a reset, which gives the terminal's own
// text colour rather than code 30, and maroon uses 33.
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
    // Reached only for a value outside the listed enumerators, which is printed in the default
    // colour.
    return "\x1b[0m";
}

// Lines end in "\n" on a terminal or in a file alike; the CR of CR LF is dropped.
std::string PlainLines(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != '\r') out += c;
    return out;
}

// Maps the list test words to their steps; any other word gives nothing, and RunTest then tries
// the field steps, item and article.
std::optional<gw::engine::ListTestStep> StepOf(const std::string& word) {
    static const std::map<std::string, gw::engine::ListTestStep> steps{
        {"area", gw::engine::ListTestStep::region},
        {"entries", gw::engine::ListTestStep::entries},
        {"addresses", gw::engine::ListTestStep::addresses}};
    const auto found = steps.find(word);
    if (found == steps.end()) return std::nullopt;
    return found->second;
}

// The command words differ from some step names: "paging-area" selects paging_region and
// "logic-split" selects address_split.
std::optional<gw::engine::FieldTestStep> FieldStepOf(const std::string& word) {
    using gw::engine::FieldTestStep;
    static const std::map<std::string, FieldTestStep> steps{
        {"page-rule", FieldTestStep::page_rule},
        {"page-address", FieldTestStep::page_address},
        {"paging-area", FieldTestStep::paging_region},
        {"paging-links", FieldTestStep::paging_links},
        {"paging-addresses", FieldTestStep::paging_addresses},
        {"logic-split", FieldTestStep::address_split},
        {"logic-paging", FieldTestStep::logic_paging},
        {"cleaning", FieldTestStep::cleaning},
        {"files", FieldTestStep::files}};
    const auto found = steps.find(word);
    if (found == steps.end()) return std::nullopt;
    return found->second;
}

// A field test on the stored rule. Its input is the page file; a page asked for may instead be
// fetched from --url, and an address asked for is --url itself or the rule's test address. A
// refusal ends the command with its message.
int RunFieldStep(gw::engine::StepContext& ctx, const gw::store::CollectionRule& rule, gw::engine::FieldTestStep step,
                 const std::string& name, const std::optional<std::string>& page,
                 const std::optional<std::string>& url, const gw::engine::TestWriter& print) {
    using gw::engine::TestInputMode;
    // The callbacks below only record these; they are checked after RunFieldTest returns, with a
    // fetch failure reported before a refusal.
    std::optional<std::string> refusal;
    std::optional<std::string> fetch_failure;
    gw::engine::TestIo io;
    io.write = print;
    io.refuse = [&refusal](const std::string& message) { refusal = message; };
    // A page file answers every question. An address question gets --url or else the rule's test
    // address. Without --url, or for data, the answer is empty text. Only a page question with
    // --url and no --page fetches the page.
    io.ask = [&](const std::string&, TestInputMode mode) -> std::optional<std::string> {
        if (page) return page;
        if (mode == TestInputMode::address) return url ? *url : rule.testurl;
        if (!url || mode == TestInputMode::data) return std::string();
        std::string address = *url, text;
        if (gw::engine::FetchRulePage(ctx, rule, address, "", {}, text) != gw::engine::PageFetch::ok) {
            fetch_failure = "the page could not be fetched: " + *url;
            // Returning nothing here leaves the failure message to be reported after the test.
            return std::nullopt;
        }
        return text;
    };
    // For the cleaning step --name names the cleaning group and no item; for every other field
    // step it names the item.
    const bool group = step == gw::engine::FieldTestStep::cleaning;
    gw::engine::RunFieldTest(step,
                             gw::engine::StoredFieldTestInput(rule, group ? std::string() : name, group ? name : ""),
                             ctx.settings.istrimrule, io);
    if (fetch_failure) return Fail(kFailed, *fetch_failure);
    if (refusal) return Fail(kFailed, *refusal);
    return kOk;
}

// The data item test of a stored item on a page file or the page at an address.
int RunItemStep(gw::engine::StepContext& ctx, const gw::store::CollectionRule& rule, const std::string& name,
                std::optional<std::string> page, const std::optional<std::string>& url,
                const gw::engine::TestWriter& print) {
    // The item's flags come from the rule's flag column and its rule text from its block in
    // userpararule.
    const gw::store::ItemFlags flags = gw::store::ReadItemFlags(rule.userparaflag, name);
    const gw::engine::ItemTest item{name, gw::rules::ExtractBlock(name, rule.userpararule), flags.many, flags.trim,
                                    flags.decode, flags.group};
    // A refused item ends the command before any page is fetched.
    if (const auto refusal = gw::engine::ItemTestRefusal(item)) return Fail(kFailed, *refusal);
    // A page file takes precedence; the page is fetched only when the item needs one, no file was
    // given and --url was.
    if (gw::engine::ItemTestNeedsPage(item) && !page && url) {
        std::string address = *url, text;
        if (gw::engine::FetchRulePage(ctx, rule, address, "", {}, text) != gw::engine::PageFetch::ok)
            return Fail(kFailed, "the page could not be fetched: " + *url);
        page = text;
    }
    // A page that is missing or only blanks is refused with the same message the rule window
    // gives.
    if (gw::engine::ItemTestNeedsPage(item) && gw::rules::TrimBlanks(page.value_or("")).empty())
        return Fail(kFailed, "没有输入用于测试的网页源代码");
    gw::engine::RunItemTest(item, page.value_or(""), rule.zhengliitem, ctx.settings.istrimrule, print);
    return kOk;
}

}  // namespace

int RunTest(const Args& args) {
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown() + "\n" + kTestUsage);
    if (args.positional().size() != 2 || !args.value("folder")) return Fail(kUsage, kTestUsage);
    // --url and --page are two sources for the same input, so giving both is a usage error.
    if (args.value("url") && args.value("page")) return Fail(kUsage, kTestUsage);
    const bool article = args.positional()[1] == "article";
    const bool item_test = args.positional()[1] == "item";
    const auto step = StepOf(args.positional()[1]);
    const auto field_step = FieldStepOf(args.positional()[1]);
    if (!step && !field_step && !article && !item_test) return Fail(kUsage, "unknown step " + args.positional()[1] + "\n" + kTestUsage);

    std::string error;
    // A failure to resolve the folder or to open the store leaves db empty, with error holding the
    // reason from whichever step failed.
    const auto folder = gw::platform::ResolveProgramFolder(args.value("folder"), error);
    std::optional<gw::store::Connection> db;
    if (folder) db = gw::store::OpenStore(*folder, "", error);
    if (!db) return Fail(kUnreadable, error);
    gw::store::Settings settings;
    if (!gw::store::LoadSettings(*db, settings, error)) return Fail(kUnreadable, "the settings cannot be read: " + error);

    // Colour codes are written only when standard output is a terminal, so output redirected to a
    // file stays plain.
    const bool colours = isatty(STDOUT_FILENO) != 0;
    // Each call prints one test line; the colour is reset before the newline so later output is
    // not tinted.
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
        // The article dry run needs a plan, and --url gives the article address; the dry run's
        // result becomes kOk or kFailed.
        if (!id_text.starts_with("plan:") || !args.value("url")) return Fail(kUsage, kTestUsage);
        // substr(5) drops the five characters of "plan:".
        return gw::engine::DryRunArticle(ctx, gw::store::ParseId(id_text.substr(5)), *args.value("url"), print)
                   ? kOk
                   : kFailed;
    }
    gw::store::RecordId rule_id;
    // A plan id is turned into its collection rule; a plan whose rulecj is 0 is refused.
    if (id_text.starts_with("plan:")) {
        const gw::store::PlanRecord plan = gw::store::LoadPlan(*db, gw::store::ParseId(id_text.substr(5)));
        if (plan.rulecj == 0) return Fail(kFailed, "no plan " + id_text.substr(5) + " with a collection rule");
        rule_id = plan.rulecj;
    } else {
        rule_id = gw::store::ParseId(id_text);
    }
    gw::store::CollectionRule rule = gw::store::LoadCollectRule(*db, rule_id, settings);
    // The loader's own message is preferred, and the generic one is used only when it gives none.
    if (!rule.found) return Fail(kFailed, rule.message.empty() ? "no collection rule " + id_text : rule.message);

    std::optional<std::string> page;
    // The page file is read before the step runs, so an unreadable file ends the command with
    // kUnreadable for every step.
    if (const auto file = args.value("page")) {
        page = ReadInput(*file);
        if (!page) return Fail(kUnreadable, "cannot read " + *file);
    }
    if (item_test) {
        if (!args.value("item")) return Fail(kUsage, kTestUsage);
        return RunItemStep(ctx, rule, *args.value("item"), page, args.value("url"), print);
    }
    if (field_step)
        return RunFieldStep(ctx, rule, *field_step, args.value("name").value_or(""), page, args.value("url"), print);
    // --url stands in for the rule's list addresses.
    if (const auto url = args.value("url")) rule.Urllist = *url;

    // Here step always holds a value, because article, item and the field steps have all returned
    // above.
    gw::engine::RunListTest(ctx, rule, *step, page, print);
    return kOk;
}

}  // namespace gwtool
