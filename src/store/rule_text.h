#pragma once
// Rule texts: a rule exported as the plain text users exchange, and imported from it.
//
//   # GW采集规则文本              (中间 / 发布 for the other kinds)
//   # 采集规则名称：<name>
//   # 版本号：2.6
//   # 生成时间：<yyyy-mm-dd hh:nn:ss>
//   #
//   [column] CR LF <Base64 of the value> CR LF [/column]     one per column but id, in table order
//
// Texts are UTF-8 here. Inside the sections the Base64 carries the value's GB18030 bytes (GBK
// for every character GBK has), which is what files of the Windows program hold; a file itself
// is read with ReadRuleTextFile and written with RuleTextFileBytes.
//
// A database error is thrown as StoreError (the caller's step catches it); an import
// runs in one transaction, so it writes the whole rule or nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"

namespace gw::store {

enum class RuleKind { Collection, Intermediate, Publish };

inline constexpr const char* kRuleTextVersion = "2.6";
inline constexpr const char* kInvalidRuleTextMessage = "无效的规则文本";
inline constexpr const char* kForbiddenNameMessage = "名称不能含有“< > [ ] = / @ %”等符号";

// The item kinds "cj", "key" and "post"; nothing for any other key.
std::optional<RuleKind> RuleKindFromKey(std::string_view key);
const char* RuleKindKey(RuleKind kind);
const char* RuleTable(RuleKind kind);
// The kind whose header marker (GW采集规则文本, GW中间规则文本, GW发布规则文本) comes first.
std::optional<RuleKind> RuleTextKind(std::string_view text);
bool HasRuleTextMarker(std::string_view text, RuleKind kind);

// A file's text: UTF-8 when it carries a BOM (or is valid UTF-8 throughout), GB18030 otherwise.
std::string ReadRuleTextFile(std::string_view bytes);
// The text as a file holds it: GB18030, every line break CR LF.
std::string RuleTextFileBytes(std::string_view text);

// Columns that hold secrets: the FTP and proxy passwords, the account list and the cookies.
bool IsAccountColumn(RuleKind kind, std::string_view column);

struct RuleTextExportOptions {
    // Without it the sections of the account columns stay empty.
    bool with_accounts = false;
};

// The text of the rule with that id; nothing when the table has no such row.
std::optional<std::string> ExportRuleText(Connection& db, RuleKind kind, std::int64_t id,
                                          const RuleTextExportOptions& options = {});

enum class NameCollision { NewName, Overwrite };

struct RuleTextImportOptions {
    // Group of a rule imported as a new row.
    std::int64_t group_id = 0;
    // Asked when the table holds a rule of the imported name already; NewName when empty.
    std::function<NameCollision(const std::string& name)> on_collision;
};

enum class RuleTextImportStatus {
    Imported,
    NotThisKind,  // empty, or without the kind's header marker: nothing to say, nothing done
    Refused,      // message (for the user) and detail say why; nothing written
};

struct RuleTextImportResult {
    RuleTextImportStatus status = RuleTextImportStatus::NotThisKind;
    std::string message;
    std::string detail;
    std::int64_t id = 0;
    std::string name;
    bool overwritten = false;
    // Lines of Urllist that name local files or folders: imported, but the user should know.
    std::vector<std::string> local_list_addresses;
};

// Imports the text as a new rule, or over the rule of the same name when on_collision says so.
// Every value is data: bound parameters only, and the name is checked as a rename checks it.
RuleTextImportResult ImportRuleText(Connection& db, RuleKind kind, std::string_view text,
                                    const RuleTextImportOptions& options);

// A text written before the rule encodings changed, rewritten into the current ones; any other
// text unchanged. Collection and publish rules only; the import calls it itself.
std::string ConvertOldRuleText(RuleKind kind, std::string_view text);

}  // namespace gw::store
