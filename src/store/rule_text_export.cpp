// The rule text of one row: the frame, then one section per column but the first (id).
#include "store/rule_text.h"

#include "rules/text.h"
#include "store/row.h"
#include "store/rule_text_codec.h"

namespace gw::store {
namespace {

const char* KindWord(RuleKind kind) {
    switch (kind) {
        case RuleKind::Collection: return "采集";
        case RuleKind::Intermediate: return "中间";
        case RuleKind::Publish: return "发布";
    }
    return "";
}

}  // namespace

// Every result column but the first gets a section, in the order select * returns them. A column
// that TableColumns does not list under the same spelling is written as Text.
std::optional<std::string> ExportRuleText(Connection& db, RuleKind kind, std::int64_t id,
                                          const RuleTextExportOptions& options) {
    using namespace rule_text;
    const std::vector<Column> columns = TableColumns(db, kind);
    auto row = db.Query(std::string("select * from ") + RuleTable(kind) + " where id=?", id);
    if (!row.Next()) return std::nullopt;

    // ReadText below throws StoreError when the table has no name column; a NULL name gives an
    // empty name line.
    const std::string word = KindWord(kind);
    std::string text = "# GW" + word + "规则文本\r\n# " + word + "规则名称：" + ReadText(row, "name") +
                       "\r\n# 版本号：" + kRuleTextVersion + "\r\n# 生成时间：" + Now() + "\r\n#";
    for (int i = 1; i < row.ColumnCount(); ++i) {
        const std::string& name = row.ColumnName(i);
        ColumnType type = ColumnType::Text;
        for (const Column& column : columns)
            if (column.name == name) type = column.type;
        // A withheld account column still gets a section holding the empty value, so the text
        // keeps every column.
        const bool withheld = !options.with_accounts && IsAccountColumn(kind, name);
        text += "\r\n" + EncodeSection(name, withheld ? std::string() : ValueText(row, i, type));
    }
    return rules::TrimBlanks(text);
}

}  // namespace gw::store
