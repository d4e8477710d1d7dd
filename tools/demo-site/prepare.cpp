/*
 * Prepares a demo program folder. It creates the database, writes the watermark picture and makes
 * the files folder. It then imports the collection, intermediate and publish rule texts, each into
 * a new group after filling in the address and folder. Last, it inserts a plan that ties the three
 * rules together and points the base settings at it. Every step returns at its first failure with
 * result.error set, and ok becomes true only after the last one.
 */
#include "prepare.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include "engine/closing.h"
#include "png.h"
#include "rules/text.h"
#include "store/connection.h"
#include "store/rule_text.h"
#include "store/rule_text_codec.h"
#include "store/schema.h"

namespace demo {
namespace {

namespace fs = std::filesystem;
using gw::store::RuleKind;

constexpr const char* kPlanName = "演示方案";
// Fast turns, so that one pass over the plan ends soon.
constexpr int kPlanDelaySeconds = 1;
constexpr int kDelayTimeSeconds = 1;
constexpr int kReadTimeoutSeconds = 10;

// Returns nullopt when the file cannot be opened; otherwise returns its whole content as bytes.
std::optional<std::string> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The result of the flush tells whether every byte was written.
    return static_cast<bool>(out.flush());
}

// The names of the sections, from their opening lines.
std::set<std::string> SectionNames(const std::string& text) {
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']' && line[1] != '/') {
            names.insert(line.substr(1, line.size() - 2));
        }
    }
    return names;
}

std::int64_t AddGroup(gw::store::Connection& db, const char* name, const char* kind) {
    // Returns the id of the new group row, which the import or plan that follows is filed under.
    db.Execute("insert into glist (g_name, g_type) values (?, ?)", name, kind);
    return db.LastInsertId();
}

// Returns the new rule's id, or 0 with error set. Callers treat 0 as failure.
std::int64_t ImportRule(gw::store::Connection& db, RuleKind kind, const fs::path& file, const std::string& base,
                        const fs::path& folder, std::int64_t group, std::string& error) {
    const auto bytes = ReadBytes(file);
    if (!bytes) {
        error = "cannot read " + file.string();
        return 0;
    }
    // The placeholders are filled in before the import, so the stored rule already holds the real
    // address and folder.
    const std::string text = FillRuleText(gw::store::ReadRuleTextFile(*bytes), base, folder.string());
    gw::store::RuleTextImportOptions options;
    options.group_id = group;
    const auto result = gw::store::ImportRuleText(db, kind, text, options);
    if (result.status != gw::store::RuleTextImportStatus::Imported) {
        // Falls back to a generic message when the import gives none, and appends any detail in
        // parentheses.
        error = file.string() + ": " + (result.message.empty() ? "not a rule text of its kind" : result.message) +
                (result.detail.empty() ? "" : " (" + result.detail + ")");
        return 0;
    }
    return result.id;
}

}  // namespace

std::string FillRuleText(std::string text, const std::string& base, const std::string& folder) {
    namespace codec = gw::store::rule_text;
    for (const std::string& name : SectionNames(text)) {
        const codec::Section section = codec::DecodeSection(text, name);
        if (section.state != codec::SectionState::Decoded) continue;
        std::string value = gw::rules::ReplaceAllText(section.value, "{{BASE}}", base);
        value = gw::rules::ReplaceAllText(value, "{{FOLDER}}", folder);
        if (value != section.value) text = codec::ReplaceSection(text, name, codec::EncodeSection(name, value));
    }
    return text;
}

PrepareResult PrepareDemoFolder(const fs::path& folder, std::string base, const fs::path& rules) {
    PrepareResult result;
    if (base.empty() || base.back() != '/') base += '/';
    std::error_code ec;
    // An absolute path keeps the folder written into the rules and the plan independent of the
    // current directory.
    const fs::path absolute = fs::absolute(folder, ec);
    if (ec) {
        result.error = "cannot resolve " + folder.string() + ": " + ec.message();
        return result;
    }
    if (!gw::store::CreateDatabase(absolute, result.error)) return result;
    if (!WriteBytes(absolute / "mark.png", MarkPng())) {
        result.error = "cannot write " + (absolute / "mark.png").string();
        return result;
    }
    fs::create_directories(absolute / "files", ec);

    try {
        // Each import writes in a transaction of its own; a failure leaves a folder to delete.
        gw::store::Connection db(absolute);
        // Each later import runs only when the one before returned a non-zero id, so result.error
        // keeps the first failure and no further groups are added.
        const std::int64_t cj = ImportRule(db, RuleKind::Collection, rules / "collection.txt", base, absolute,
                                           AddGroup(db, "演示采集规则", "cj"), result.error);
        const std::int64_t key = cj ? ImportRule(db, RuleKind::Intermediate, rules / "intermediate.txt", base,
                                                 absolute, AddGroup(db, "演示中间规则", "key"), result.error)
                                    : 0;
        const std::int64_t post = key ? ImportRule(db, RuleKind::Publish, rules / "publish.txt", base, absolute,
                                                   AddGroup(db, "演示发布规则", "post"), result.error)
                                      : 0;
        // A zero publish id means one of the three imports failed, and result.error already says
        // which one.
        if (!post) return result;

        db.Execute(
            "insert into plan (name, g_id, rulecj, rulemg, rulepost, plandelay, prename, filepath, ymdir, chkmode) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
            kPlanName, AddGroup(db, "演示方案组", "plan"), cj, key, post, kPlanDelaySeconds, "demo_",
            (absolute / "files").string());
        result.plan_id = db.LastInsertId();
        // The update has no where clause, so every base row gets the short delays, trymax 0 and
        // the new plan id, both as recplan and as the list text PlanIdsText makes.
        db.Execute("update base set delaytime=?, readtimeout=?, trymax=0, recplan=?, recplansel=?", kDelayTimeSeconds,
                   kReadTimeoutSeconds, result.plan_id, gw::engine::PlanIdsText({result.plan_id}));
    } catch (const gw::store::StoreError& e) {
        // Database errors end the preparation with ok still false, which leaves a partly filled
        // folder behind.
        result.error = std::string("database error: ") + e.what();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace demo
