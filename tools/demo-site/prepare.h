#pragma once
// A program folder made ready for the demo: a new gw.db holding the three demo rules and one
// plan over them, ticked for the next start.
#include <cstdint>
#include <filesystem>
#include <string>

namespace demo {

struct PrepareResult {
    bool ok = false;
    std::string error;
    std::int64_t plan_id = 0;
};

// base is the demo site's address; rules the folder of the three rule texts.
PrepareResult PrepareDemoFolder(const std::filesystem::path& folder, std::string base,
                                const std::filesystem::path& rules);

// The rule text with every {{NAME}} of the values replaced, the sections encoded again.
std::string FillRuleText(std::string text, const std::string& base, const std::string& folder);

}  // namespace demo
