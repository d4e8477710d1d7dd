#include "engine/product_keys.h"

#include "engine/product.h"
#include "store/ini_file.h"

#include <exception>

namespace gw::engine {

int WriteProductKeys(store::Connection& db, const std::filesystem::path& ini, std::string_view program_name,
                     int productver) {
    store::IniWriteString(ini, "product", "type", kUpdateChannel);
    store::IniWriteString(ini, "product", "softname", program_name);
    const int ini_ver = store::IniReadInteger(ini, "product", "ver", 0);
    if (productver < ini_ver) {
        try {
            db.Execute("update base set productver=?", ini_ver);
        } catch (const std::exception&) {
            // The next start tries again; the INI keeps the larger number meanwhile.
        }
        return ini_ver;
    }
    store::IniWriteInteger(ini, "product", "ver", productver);
    return productver;
}

}  // namespace gw::engine
