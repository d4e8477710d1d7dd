// gwtool: the command-line face of the rule language and the store.
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"

namespace {

constexpr const char* kUsage =
    "usage: gwtool COMMAND ...\n"
    "  match RULE PAGE [--all]       list rule matches as JSON\n"
    "  item RULE PAGE [--many]       a data item's value\n"
    "  region RULE PAGE              a list or paging area\n"
    "  db init --folder DIR          create a new gw.db\n"
    "  url resolve PAGE LINK         a link made absolute against its page\n"
    "  url normalize URL             ./ and ../ steps resolved\n"
    "  url encode URL                the request address (path UTF-8, query GBK)\n"
    "  url form TEXT                 TEXT form-encoded as GBK\n"
    "  url special LINK              the address in a thunder/flashget/qqdl link\n"
    "  decode TEXT                   %XX, %uXXXX, \\uXXXX and &#...; escapes decoded\n"
    "  template TEXT [--item NAME=VALUE]... [--time \"yyyy-mm-dd hh:nn:ss\"]\n"
    "                                a publish parameter template expanded\n"
    "RULE and PAGE are files, or - for standard input.\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        std::cout << kUsage;
        return words.empty() ? gwtool::kUsage : gwtool::kOk;
    }
    const std::string command = words[0];
    words.erase(words.begin());
    try {
        if (command == "match") return gwtool::RunMatch(gwtool::Args(words, {}, {"all"}));
        if (command == "item") return gwtool::RunItem(gwtool::Args(words, {}, {"many"}));
        if (command == "region") return gwtool::RunRegion(gwtool::Args(words, {}, {}));
        if (command == "db") return gwtool::RunDb(gwtool::Args(words, {"folder"}, {}));
        if (command == "url") return gwtool::RunUrl(gwtool::Args(words, {}, {}));
        if (command == "decode") return gwtool::RunDecode(gwtool::Args(words, {}, {}));
        if (command == "template") return gwtool::RunTemplate(gwtool::Args(words, {"item", "time"}, {}));
    } catch (const std::exception& e) {
        return gwtool::Fail(gwtool::kFailed, e.what());
    }
    return gwtool::Fail(gwtool::kUsage, "unknown command " + command + " (gwtool --help lists them)");
}
