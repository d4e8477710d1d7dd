#pragma once
// Moving a store between a folder's gw.db and a PostgreSQL database, every table with every row
// and the ids it has handed out, so that ids never repeat on the other side either.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gw::store {

struct CopiedTable {
    std::string name;
    std::int64_t rows = 0;
};

// Copies the folder's gw.db into an empty PostgreSQL database, creating the schema there. The copy
// is one transaction on each side: a failure leaves the PostgreSQL database as it was, and gw.db
// is only read. A database that already holds a store is refused.
bool CopyToPostgres(const std::filesystem::path& folder, const std::string& url, std::vector<CopiedTable>& copied,
                    std::string& error);

// Copies a PostgreSQL store into a new gw.db in the folder; an existing gw.db is never touched.
bool CopyFromPostgres(const std::string& url, const std::filesystem::path& folder, std::vector<CopiedTable>& copied,
                      std::string& error);

}  // namespace gw::store
