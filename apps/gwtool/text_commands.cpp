// gwtool synonyms / convert / ubb / autolist: the text transformations before publishing, and
// the automatic list addresses.
#include <iostream>

#include "cli.h"
#include "text_options.h"
#include "net/page_text.h"
#include "platform/codepage.h"
#include "rules/auto_list.h"
#include "rules/code_pages.h"
#include "rules/synonyms.h"
#include "rules/ubb.h"

namespace gwtool {

int RunSynonyms(const Args& args) {
    constexpr const char* kSynonymsUsage = "usage: gwtool synonyms TABLE_FILE VALUE_FILE [--level N] [--seed N]";
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    if (args.positional().size() != 2) return Fail(kUsage, kSynonymsUsage);
    const std::string& table_path = args.positional()[0];
    const std::string& value_path = args.positional()[1];
    // Standard input can be read only once, so it can supply only one of the two files.
    if (table_path == "-" && value_path == "-") return Fail(kUsage, "only one of TABLE_FILE and VALUE_FILE can be -");
    std::uint64_t level = 0;
    if (const auto text = args.value("level")) {
        const auto n = ParseNumber(*text);
        // The level runs from 0 to 10 and defaults to 0; for example "11" or "-1" is refused.
        if (!n || *n > 10) return Fail(kUsage, "--level needs a number from 0 to 10, not " + *text);
        level = *n;
    }
    // A seed gives its own engine, so the same seed repeats the same choices; without one the
    // process-wide random engine is used.
    std::optional<gw::rules::RandomEngine> seeded;
    if (const auto seed = args.value("seed")) {
        const auto n = ParseNumber(*seed);
        if (!n) return Fail(kUsage, "--seed needs a whole number, not " + *seed);
        // The cast keeps only what fits in the engine's result type when that type is narrower
        // than 64 bits.
        seeded.emplace(static_cast<gw::rules::RandomEngine::result_type>(*n));
    }
    const auto table = ReadInput(table_path);
    if (!table) return Fail(kUnreadable, "cannot read " + table_path);
    const auto value = ReadInput(value_path);
    if (!value) return Fail(kUnreadable, "cannot read " + value_path);
    // The value and the table are each decoded from their legacy encoding before the rewrite.
    std::cout << gw::rules::RewriteText(gw::platform::DecodeLegacyText(*value), gw::platform::DecodeLegacyText(*table),
                                        static_cast<int>(level), seeded ? *seeded : gw::rules::ProcessRandom())
              << '\n';
    return kOk;
}

int RunConvert(const Args& args) {
    constexpr const char* kConvertUsage = "usage: gwtool convert CODEPAGE [--translated] < TEXT > BYTES";
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    if (args.positional().size() != 1) return Fail(kUsage, kConvertUsage);
    const auto codepage = ParseNumber(args.positional()[0]);
    // Settings 0 to 9 are accepted; "10" or a non-number is a usage error.
    if (!codepage || *codepage > 9) return Fail(kUsage, "CODEPAGE is a setting from 0 to 9, not " + args.positional()[0]);
    const auto input = ReadInput("-");
    if (!input) return Fail(kUnreadable, "cannot read standard input");
    // Text that is not UTF-8 is read as a page would be, as GB18030.
    const std::string bytes = gw::rules::ConvertCodePage(args.flag("translated"), static_cast<int>(*codepage),
                                                         gw::platform::DecodeLegacyText(*input), StderrWarnings());
    // The bytes are written raw with no newline added, so the output holds exactly the converted
    // bytes.
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return kOk;
}

int RunUbb(const Args& args) {
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    if (args.positional().size() != 1) return Fail(kUsage, "usage: gwtool ubb HTML_FILE");
    const auto html = ReadInput(args.positional()[0]);
    if (!html) return Fail(kUnreadable, "cannot read " + args.positional()[0]);
    // The page's charset is detected from the HTML before conversion.
    const std::string ubb =
        gw::rules::HtmlToUbb(gw::net::DecodePageText(*html, gw::net::kCharsetDetect), StderrWarnings());
    // Publishing trims each converted value.
    const auto first = ubb.find_first_not_of(" \t\r\n");
    const auto last = ubb.find_last_not_of(" \t\r\n");
    // An all-blank result prints an empty line; "  [b]x[/b]\r\n" prints "[b]x[/b]".
    std::cout << (first == std::string::npos ? std::string() : ubb.substr(first, last - first + 1)) << '\n';
    return kOk;
}

int RunAutolist(const Args& args) {
    constexpr const char* kAutolistUsage = "usage: gwtool autolist TEMPLATE [--count N] [--preview]";
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    if (args.positional().size() != 1) return Fail(kUsage, kAutolistUsage);
    // One address by default, at most 100000.
    std::uint64_t count = 1;
    if (const auto text = args.value("count")) {
        const auto n = ParseNumber(*text);
        if (!n || *n > 100000) return Fail(kUsage, "--count needs a number up to 100000, not " + *text);
        count = *n;
    }
    std::string url_template = args.positional()[0];
    if (args.flag("preview")) {
        const std::string list = gw::rules::GenerateAutoList(url_template, count);
        // The generated list is split at each CR LF, and every line ending in one is printed with
        // a plain newline.
        for (std::size_t from = 0, end; (end = list.find("\r\n", from)) != std::string::npos; from = end + 2)
            std::cout << list.substr(from, end - from) << '\n';
        return kOk;
    }
    // Without --preview, NextAutoListUrl is called once per address, and each line shows the
    // address with url_template as it stands after that call.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string url = gw::rules::NextAutoListUrl(url_template);
        std::cout << url << '\t' << url_template << '\n';
    }
    return kOk;
}

}  // namespace gwtool
