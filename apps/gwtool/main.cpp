// gwtool: the command-line face of the rule language and the store.
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "platform/allocator.h"

namespace {

// This is the help text. The exit code of the same name is gwtool::kUsage, which main always names
// in full.
constexpr const char* kUsage =
    "usage: gwtool COMMAND ...\n"
    "  match RULE PAGE [--all]       list rule matches as JSON\n"
    "  item RULE PAGE [--many]       a data item's value\n"
    "  region RULE PAGE              a list or paging area\n"
    "  db init --folder DIR          create a new gw.db\n"
    "  db upgrade --folder DIR       bring the store to the current schema (gw.db keeps backups;\n"
    "                                a PostgreSQL store when [store] url of Gleanwright.ini names one)\n"
    "  db upgrade --database URL     bring a PostgreSQL store to the current schema\n"
    "  db copy --to URL --folder DIR copy gw.db into an empty PostgreSQL database (postgresql://...)\n"
    "  db copy --from URL --folder DIR\n"
    "                                copy a PostgreSQL store into a new gw.db\n"
    "  url resolve PAGE LINK         a link made absolute against its page\n"
    "  url normalize URL             ./ and ../ steps resolved\n"
    "  url encode URL                the request address (path UTF-8, query GBK)\n"
    "  url form TEXT                 TEXT form-encoded as GBK\n"
    "  url special LINK              the address in a thunder/flashget/qqdl link\n"
    "  decode TEXT                   %XX, %uXXXX, \\uXXXX and &#...; escapes decoded\n"
    "  template TEXT [--item NAME=VALUE]... [--time \"yyyy-mm-dd hh:nn:ss\"]\n"
    "                                a publish parameter template expanded\n"
    "  clean GROUPS GROUP VALUE [--trim] [--seed N]\n"
    "                                VALUE through a cleaning group of a zhengliitem text\n"
    "  synonyms TABLE VALUE [--level N] [--seed N]\n"
    "                                synonym replacement and paragraph shuffle (level 0-10)\n"
    "  convert CODEPAGE [--translated]\n"
    "                                standard input as the bytes sent for a code page setting\n"
    "  ubb HTML                      HTML converted to UBB codes\n"
    "  autolist TEMPLATE [--count N] [--preview]\n"
    "                                next list addresses, each with the advanced template\n"
    "  rule export KIND ID --folder DIR [--with-accounts]\n"
    "                                a rule as a rule text (KIND cj, key or post; GB18030)\n"
    "  rule import FILE --folder DIR [--group NAME] [--overwrite]\n"
    "                                a rule text added as a new rule (or over the rule of its\n"
    "                                name); a missing group is made; prints its id and name\n"
    "  fetch URL [--charset 0|1|2] [--folder DIR]\n"
    "                                one page with the settings of gw.db: text, then address\n"
    "                                and status on standard error\n"
    "  test RULE_ID|plan:PLAN_ID STEP [--url URL | --page FILE] --folder DIR\n"
    "                                a collection rule's step test (STEP area, entries or\n"
    "                                addresses) as the rule window's info window shows it\n"
    "  test RULE_ID|plan:PLAN_ID item --item NAME (--page FILE | --url URL) --folder DIR\n"
    "                                a data item's test on a page\n"
    "  test RULE_ID|plan:PLAN_ID FIELD [--name NAME] [--url URL | --page FILE] --folder DIR\n"
    "                                a field's test (FIELD page-rule, page-address, paging-area,\n"
    "                                paging-links, paging-addresses, logic-split, logic-paging,\n"
    "                                cleaning or files; NAME the page or the cleaning group)\n"
    "  test plan:PLAN_ID article --url URL --folder DIR\n"
    "                                a dry run of one article: its items and the publish\n"
    "                                parameters, nothing sent, downloaded or stored\n"
    "RULE and PAGE are files, or - for standard input.\n"
    "GROUPS, VALUE, TABLE and HTML are files too; - reads standard input.\n";

}  // namespace

int main(int argc, char** argv) {
    gw::platform::KeepLargeBlocksInHeap();
    std::vector<std::string> words(argv + 1, argv + argc);
    // Help is recognised only as the first word. Printing it exits 1 when no words were given and
    // 0 when it was asked for. "gwtool match --help" goes to Args instead and is reported there as
    // an unknown option.
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        std::cout << kUsage;
        return words.empty() ? gwtool::kUsage : gwtool::kOk;
    }
    const std::string command = words[0];
    // The command name is removed, so each Run function's positional arguments start with its own
    // first word.
    words.erase(words.begin());
    try {
        // Each command is given the value options and flags it accepts. Any other --name becomes
        // Args' unknown message, which the Run function reports, so a new option must also be
        // listed here.
        if (command == "match") return gwtool::RunMatch(gwtool::Args(words, {}, {"all"}));
        if (command == "item") return gwtool::RunItem(gwtool::Args(words, {}, {"many"}));
        if (command == "region") return gwtool::RunRegion(gwtool::Args(words, {}, {}));
        // db accepts --to and --from for every subcommand; RunDb itself rejects them for init and
        // upgrade.
        if (command == "db") return gwtool::RunDb(gwtool::Args(words, {"folder", "to", "from", "database"}, {}));
        if (command == "url") return gwtool::RunUrl(gwtool::Args(words, {}, {}));
        if (command == "decode") return gwtool::RunDecode(gwtool::Args(words, {}, {}));
        if (command == "template") return gwtool::RunTemplate(gwtool::Args(words, {"item", "time"}, {}));
        if (command == "clean") return gwtool::RunClean(gwtool::Args(words, {"seed"}, {"trim"}));
        if (command == "synonyms") return gwtool::RunSynonyms(gwtool::Args(words, {"level", "seed"}, {}));
        if (command == "convert") return gwtool::RunConvert(gwtool::Args(words, {}, {"translated"}));
        if (command == "ubb") return gwtool::RunUbb(gwtool::Args(words, {}, {}));
        if (command == "autolist") return gwtool::RunAutolist(gwtool::Args(words, {"count"}, {"preview"}));
        if (command == "rule") return gwtool::RunRule(gwtool::Args(words, {"folder", "group"}, {"with-accounts", "overwrite"}));
        // An option only some forms of test use, such as --item, is accepted here for all of them.
        if (command == "test") return gwtool::RunTest(gwtool::Args(words, {"url", "page", "folder", "item", "name"}, {}));
        if (command == "fetch") return gwtool::RunFetch(gwtool::Args(words, {"charset", "folder"}, {}));
    } catch (const std::exception& e) {
        return gwtool::Fail(gwtool::kFailed, e.what());
    }
    // Reached only when no command name matched, since every branch above returns.
    return gwtool::Fail(gwtool::kUsage, "unknown command " + command + " (gwtool --help lists them)");
}
