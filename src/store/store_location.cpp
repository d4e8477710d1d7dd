/*
 * Settles which store a program folder uses: an address given as an option wins over the INI's
 * [store] url, surrounding blanks are trimmed, and any address that is not empty must pass
 * CheckStoreUrl before it is returned.
 */
#include "store/store_location.h"

#include "store/ini_file.h"
#include "store/postgres_connection.h"

namespace gw::store {

std::string ConfiguredStoreUrl(const std::filesystem::path& folder) {
    const std::string url = IniReadString(IniPath(folder), kStoreSection, kStoreUrlKey, "");
    const auto first = url.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // Example: "  abc \n" gives first 2 and last non-blank 4, so substr(2, 3) yields "abc"; a
    // value of blanks alone returned empty above.
    return url.substr(first, url.find_last_not_of(" \t\r\n") - first + 1);
}

bool ChosenStoreUrl(const std::filesystem::path& folder, const std::string& option_url, std::string& url,
                    std::string& error) {
    const bool from_option = !option_url.empty();
    url = from_option ? option_url : ConfiguredStoreUrl(folder);
    if (url.empty()) return true;
    std::string reason;
    if (CheckStoreUrl(url, reason)) return true;
    // The message says where the address came from but leaves the address itself out; url is
    // cleared so a caller that ignores false never uses a rejected address.
    error = std::string(from_option ? "--database" : "[store] url in Gleanwright.ini") + ": " + reason;
    url.clear();
    return false;
}

}  // namespace gw::store
