#pragma once
// A new program folder whose table list holds a million-row history, for the store's benchmarks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "store/connection.h"
#include "support/temp_folder.h"

namespace gw::bench {

// One row of the list: the plan it belongs to, its title and link, and whether an article step
// has taken it (processed rows count as published).
struct ListRowSample {
    std::int64_t planid = 0;
    std::string title;
    std::string link;
    bool processed = false;
};

class BigListFolder {
public:
    // Creates the database and inserts rows 0 … rows-1 as row(n) gives them, then analyzes.
    BigListFolder(int rows, const std::function<ListRowSample(int)>& row);
    store::Connection& Db() { return *db_; }

private:
    gwtest::TempFolder folder_;
    std::unique_ptr<store::Connection> db_;
};

}  // namespace gw::bench
