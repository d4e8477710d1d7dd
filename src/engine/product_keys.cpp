/*
 * Writes the channel and program name to the INI file, then reconciles the version number between
 * the INI and the database, keeping the larger one.
 */
#include "engine/product_keys.h"

#include "engine/product.h"
#include "store/ini_file.h"

#include <cstdio>
#include <exception>

namespace gw::engine {

int WriteProductKeys(store::Connection& db, const std::filesystem::path& ini, std::string_view program_name,
                     int productver) {
    store::IniWriteString(ini, "product", "type", kUpdateChannel);
    store::IniWriteString(ini, "product", "softname", program_name);
    // A missing ver reads as 0. Example: productver 12 and INI 15 sets the database to 15 and
    // returns 15; productver 15 and INI 12 writes 15 to the INI only.
    const int ini_ver = store::IniReadInteger(ini, "product", "ver", 0);
    if (productver < ini_ver) {
        // The next start tries again; the INI keeps the larger number meanwhile.
        if (const std::string error = StoreProductVersion(db, ini_ver); !error.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
        return ini_ver;
    }
    store::IniWriteInteger(ini, "product", "ver", productver);
    return productver;
}

std::string StoreProductVersion(store::Connection& db, int productver) {
    try {
        // Updates every row of base; a std::exception becomes a returned message that ends with
        // its text, so the caller gets no throw.
        db.Execute("update base set productver=?", productver);
        return {};
    } catch (const std::exception& failure) {
        return std::string("警告：产品版本号未能写入数据库：") + failure.what();
    }
}

}  // namespace gw::engine
