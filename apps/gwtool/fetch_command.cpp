// gwtool fetch: one page through FetchPage with the global settings of a program folder's
// database, for checking a site by hand. The decoded text goes to standard output; the final
// address, the status and, on failure, its cause to standard error.
#include <iostream>
#include <optional>
#include <string>

#include "cli.h"
#include "net/fetch.h"
#include "net/page_text.h"
#include "platform/program_folder.h"
#include "store/connection.h"
#include "store/store_open.h"
#include "store/settings.h"

namespace gwtool {
namespace {

constexpr const char* kFetchUsage = "usage: gwtool fetch URL [--charset 0|1|2] [--folder DIR]";

// The settings of the folder's gw.db. A folder given with --folder must hold one; without it,
// a missing program folder or database gives the defaults, with a note.
std::optional<gw::store::Settings> LoadFolderSettings(const std::optional<std::string>& folder_option) {
    gw::store::Settings settings;
    std::string error;
    const auto folder = gw::platform::ResolveProgramFolder(folder_option, error);
    std::optional<gw::store::Connection> db;
    if (folder) db = gw::store::OpenStore(*folder, "", error);
    if (!db) {
        if (folder_option) {
            Fail(kUnreadable, error);
            return std::nullopt;
        }
        std::cerr << "gwtool: default settings (" << error << ")\n";
        return settings;
    }
    if (!gw::store::LoadSettings(*db, settings, error)) {
        Fail(kUnreadable, "the settings cannot be read: " + error);
        return std::nullopt;
    }
    return settings;
}

}  // namespace

int RunFetch(const Args& args) {
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown() + "\n" + kFetchUsage);
    if (args.positional().size() != 1) return Fail(kUsage, kFetchUsage);
    const std::string charset = args.value("charset").value_or("0");
    if (charset != "0" && charset != "1" && charset != "2") return Fail(kUsage, kFetchUsage);

    const auto settings = LoadFolderSettings(args.value("folder"));
    if (!settings) return kUnreadable;
    gw::net::TransferControl control;
    control.warn = [](const std::string& text) { std::cerr << text << '\n'; };
    const gw::net::NetContext net{*settings, control};
    // As the update check fetches: no cache, gzip offered, the address encoded.
    const gw::net::RequestSwitches switches{.cachecontrol = false, .Compresspage = true, .isurlencode = true};
    std::string address = args.positional()[0], body;
    int status = 0;
    std::string cause;
    const bool ok = gw::net::FetchPage(net, address, "", "", switches, body, &status, &cause);
    std::cout << gw::net::DecodePageText(body, std::stoi(charset));
    std::cerr << "address: " << address << "\nstatus: " << status << '\n';
    return ok ? kOk : Fail(kFailed, "the page could not be fetched: " + cause);
}

}  // namespace gwtool
