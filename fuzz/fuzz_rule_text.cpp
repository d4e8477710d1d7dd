// Rule texts as users exchange them: imported into a scratch database, plus the smaller texts
// of cleaning groups and parameter values. First byte: the rule kind.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "store/connection.h"
#include "store/rule_text.h"
#include "store/rule_text_parts.h"
#include "store/schema.h"

namespace {

gw::store::Connection& Scratch() {
    static const std::unique_ptr<gw::store::Connection> db = [] {
        static char folder[] = "/tmp/gw-fuzz-rule-text-XXXXXX";
        std::string error;
        if (!mkdtemp(folder) || !gw::store::CreateDatabase(folder, error)) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return std::make_unique<gw::store::Connection>(std::filesystem::path(folder));
    }();
    return *db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto kind = static_cast<gw::store::RuleKind>(data[0] % 3);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text = gw::store::ReadRuleTextFile(bytes);
    (void)gw::store::RuleTextKind(text);
    (void)gw::store::ConvertOldRuleText(kind, text);
    gw::store::RuleTextImportOptions options;
    options.on_collision = [](const std::string&) { return gw::store::NameCollision::NewName; };
    auto& db = Scratch();
    const auto result = gw::store::ImportRuleText(db, kind, text, options);
    if (result.status == gw::store::RuleTextImportStatus::Imported) {
        // The scratch table stays small, so every input costs the same.
        db.Execute(std::string("delete from ") + gw::store::RuleTable(kind) + " where id = ?", result.id);
    }
    (void)gw::store::ImportCleaningGroupText("g", "", text);
    (void)gw::store::ParseParameterValueText(text);
    return 0;
}
