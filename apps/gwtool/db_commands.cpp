// gwtool db init: a new, empty database in a folder.
#include <iostream>

#include "cli.h"
#include "store/schema.h"

namespace gwtool {

int RunDb(const Args& args) {
    constexpr const char* usage = "usage: gwtool db init --folder DIR";
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    if (args.positional().size() != 1) return Fail(kUsage, usage);
    const auto folder = args.value("folder");
    if (args.positional()[0] != "init" || !folder) return Fail(kUsage, usage);
    std::string error;
    if (!gw::store::CreateDatabase(*folder, error)) return Fail(kFailed, error);
    std::cout << "created " << (std::filesystem::path(*folder) / "gw.db").string() << '\n';
    return kOk;
}

}  // namespace gwtool
