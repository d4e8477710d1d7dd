// A rule text imported as a new rule or over the rule of the same name. The whole text is decoded
// and checked before anything is written, and the row is written in one transaction.
#include "store/rule_text.h"

#include "rules/address.h"
#include "rules/text.h"
#include "store/sql_identifier.h"
#include "store/loaders.h"
#include "store/rule_text_codec.h"
#include "store/transaction.h"

namespace gw::store {
namespace {

using rule_text::ColumnType;
using rule_text::SectionState;
using rule_text::StoredValue;

// A name holding any one of these characters is refused with kForbiddenNameMessage.
constexpr std::string_view kForbiddenNameCharacters = "<>=[]/@%";

struct Assignment {
    std::string column;
    StoredValue value;
};

RuleTextImportResult Refuse(std::string message, std::string detail) {
    RuleTextImportResult result;
    result.status = RuleTextImportStatus::Refused;
    result.message = std::move(message);
    result.detail = std::move(detail);
    return result;
}

// The user is told which section to look at, since a text cut while copying fails at its end.
std::string DamagedSectionMessage(std::string_view section) {
    return std::string(kInvalidRuleTextMessage) + "：[" + std::string(section) + "] 段不完整或无法解码";
}

// Lowers only the column, so the name passed in must already be lower case.
bool IsColumn(std::string_view column, std::string_view name) { return rules::AsciiLower(column) == name; }

bool NameTaken(Connection& db, const std::string& table, const std::string& name) {
    auto query = db.Query("select 1 from " + table + " where name=? limit 1", name);
    return query.Next();
}

// The first of base, base(1), base(2), ... that no row of the table carries; base(1000) without
// a look when all before it are taken.
std::string UniqueItemName(Connection& db, const std::string& table, const std::string& base) {
    // E.g. with "A" and "A(1)" taken, the loop returns "A(2)" after three lookups.
    for (int i = 0; i < 1000; ++i) {
        std::string candidate = i == 0 ? base : base + "(" + std::to_string(i) + ")";
        if (!NameTaken(db, table, candidate)) return candidate;
    }
    return base + "(1000)";
}

std::optional<std::int64_t> RowNamed(Connection& db, const std::string& table, const std::string& name) {
    // With several rows of that name, the lowest id is the one that gets overwritten.
    auto query = db.Query("select id from " + table + " where name=? order by id limit 1", name);
    if (!query.Next()) return std::nullopt;
    return query.Int64(0);
}

SqlValue BoundValue(const StoredValue& value) {
    // The string_view points into the assignment's own string, which lives until the statement has
    // run because the assignments outlive Insert and Update.
    if (const auto* text = std::get_if<std::string>(&value)) return std::string_view(*text);
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    return std::get<double>(value);
}

std::int64_t Insert(Connection& db, const std::string& table, const std::string& name, std::int64_t group_id,
                    const std::vector<Assignment>& assignments) {
    // Column names pass through QuoteIdentifier and every value is a bound ?, so the marks and
    // values line up as name, g_id, then the assignments in order.
    std::string columns = "name, g_id", marks = "?, ?";
    for (const Assignment& a : assignments) {
        columns += ", " + QuoteIdentifier(a.column);
        marks += ", ?";
    }
    std::vector<SqlValue> values{std::string_view(name), group_id};
    for (const Assignment& a : assignments) values.push_back(BoundValue(a.value));
    db.ExecuteValues("insert into " + table + " (" + columns + ") values (" + marks + ")", values);
    return db.LastInsertId();
}

bool Update(Connection& db, const std::string& table, std::int64_t id, const std::string& name,
            const std::vector<Assignment>& assignments) {
    std::string sets = "name=?";
    for (const Assignment& a : assignments) sets += ", " + QuoteIdentifier(a.column) + "=?";
    std::vector<SqlValue> values{std::string_view(name)};
    for (const Assignment& a : assignments) values.push_back(BoundValue(a.value));
    // id is bound last to match the trailing where id=?.
    values.emplace_back(id);
    // False when no row was changed, which makes the caller insert a new row instead.
    return db.ExecuteValues("update " + table + " set " + sets + " where id=?", values) > 0;
}

std::vector<std::string> LocalListAddresses(std::string_view urllist) {
    std::vector<std::string> local;
    for (const std::string& line : ColumnLines(urllist)) {
        const std::string address = rules::TrimBlanks(line);
        // Blank lines are skipped; every other line is trimmed before IsLocalAddress looks at it.
        if (!address.empty() && rules::IsLocalAddress(address)) local.push_back(address);
    }
    return local;
}

}  // namespace

RuleTextImportResult ImportRuleText(Connection& db, RuleKind kind, std::string_view text,
                                    const RuleTextImportOptions& options) {
    using namespace rule_text;
    // An empty result is NotThisKind, the status a default RuleTextImportResult carries.
    if (rules::TrimBlanks(text).empty() || !HasRuleTextMarker(text, kind)) return {};
    // Intermediate texts skip ConvertOldRuleText, which handles collection and publish rules only.
    const std::string converted = kind == RuleKind::Intermediate ? std::string(text) : ConvertOldRuleText(kind, text);

    const Section name_section = DecodeSection(converted, "name");
    if (name_section.state == SectionState::Damaged) {
        return Refuse(DamagedSectionMessage("name"), "the section [name] is damaged or cut short");
    }
    // An absent name section decodes to an empty value and is refused just below.
    std::string name = rules::TrimBlanks(name_section.value);
    if (name.empty()) return Refuse(kInvalidRuleTextMessage, "the text names no rule");
    if (name.find_first_of(kForbiddenNameCharacters) != std::string::npos) {
        return Refuse(kForbiddenNameMessage, "the rule name " + name + " holds a forbidden character");
    }

    RuleTextImportResult result;
    std::vector<Assignment> assignments;
    const std::vector<Column> columns = TableColumns(db, kind);
    // Starts at 1 to skip the first table column. It also skips id, name and g_id by name, since
    // Insert and Update bind name and g_id separately.
    for (std::size_t i = 1; i < columns.size(); ++i) {
        const Column& column = columns[i];
        if (IsColumn(column.name, "id") || IsColumn(column.name, "name") || IsColumn(column.name, "g_id")) continue;
        const std::string section_name = rules::AsciiLower(column.name);
        const Section section = DecodeSection(converted, section_name);
        if (section.state == SectionState::Damaged) {
            return Refuse(DamagedSectionMessage(section_name),
                          "the section [" + section_name + "] is damaged or cut short");
        }
        // An empty section leaves its column out of the statement: a new row takes the column's
        // default, and an overwritten row keeps its old value.
        if (section.value.empty()) continue;
        auto value = ParseValueText(column.name, column.type, section.value);
        if (!value) {
            return Refuse(kInvalidRuleTextMessage,
                          "the section [" + section_name + "] holds no value for its column: " + section.value);
        }
        if (section_name == "urllist") result.local_list_addresses = LocalListAddresses(section.value);
        assignments.push_back({column.name, std::move(*value)});
    }

    // Every section has been decoded and parsed before this point, so any refusal above left the
    // table untouched.
    const std::string table = RuleTable(kind);
    std::optional<std::int64_t> existing = RowNamed(db, table, name);
    // on_collision is asked only when a row of that name exists; a missing callback means a new
    // name.
    const bool overwrite =
        existing && options.on_collision && options.on_collision(name) == NameCollision::Overwrite;

    // Commit is reached only when the update or insert returned without throwing.
    Transaction transaction(db);
    if (overwrite && Update(db, table, *existing, name, assignments)) {
        result.id = *existing;
        result.overwritten = true;
    } else {
        // Also when the rule to overwrite went away meanwhile.
        name = UniqueItemName(db, table, name);
        // A new row gets options.group_id; an overwritten row keeps its group, since Update does
        // not set g_id.
        result.id = Insert(db, table, name, options.group_id, assignments);
    }
    transaction.Commit();
    result.status = RuleTextImportStatus::Imported;
    result.name = name;
    return result;
}

}  // namespace gw::store
