// gwtool url / decode: addresses and escapes as the engine treats them.
#include <iostream>

#include "cli.h"
#include "platform/codepage.h"
#include "rules/address.h"
#include "rules/entities.h"
#include "rules/url_encoding.h"

namespace gwtool {
namespace {

constexpr const char* kUrlUsage =
    "usage: gwtool url resolve PAGE LINK | normalize URL | encode URL | form TEXT | special LINK";

// Returns kOk so that each subcommand can return the print directly.
int Print(const std::string& line) {
    std::cout << line << '\n';
    return kOk;
}

}  // namespace

int RunUrl(const Args& args) {
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    const auto& words = args.positional();
    if (words.empty()) return Fail(kUsage, kUrlUsage);
    const std::string& sub = words[0];
    if (sub == "resolve") {
        if (words.size() != 3) return Fail(kUsage, "usage: gwtool url resolve PAGE LINK");
        // The link's slashes are cleaned before it is resolved against the page, and the resolved
        // address's path is then normalized.
        const std::string link = gw::rules::CleanUrlSlashes(words[2]);
        return Print(gw::rules::NormalizeUrlPath(gw::rules::ResolveLink(words[1], link)));
    }
    // A known subcommand with the wrong argument count gets its own usage line; an unknown one
    // gets the full usage.
    if (words.size() != 2) {
        if (sub == "normalize" || sub == "encode") return Fail(kUsage, "usage: gwtool url " + sub + " URL");
        if (sub == "form") return Fail(kUsage, "usage: gwtool url form TEXT");
        if (sub == "special") return Fail(kUsage, "usage: gwtool url special LINK");
        return Fail(kUsage, kUrlUsage);
    }
    const std::string& arg = words[1];
    if (sub == "normalize") return Print(gw::rules::NormalizeUrlPath(arg));
    if (sub == "encode") return Print(gw::rules::EncodeUrl(arg));
    // Form values go out as GBK bytes, like the query values of an encoded address.
    if (sub == "form") return Print(gw::rules::FormEncode(gw::platform::FromUtf8(arg, "GBK")));
    if (sub == "special") return Print(gw::rules::DecodeSpecialLink(arg));
    return Fail(kUsage, kUrlUsage);
}

int RunDecode(const Args& args) {
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    if (args.positional().size() != 1) return Fail(kUsage, "usage: gwtool decode TEXT");
    // Exactly one argument is taken, and its decoded text is printed on one line.
    return Print(gw::rules::DecodeEscapedText(args.positional()[0]));
}

}  // namespace gwtool
