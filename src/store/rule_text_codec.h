#pragma once
// The pieces rule texts are made of, shared by the export, the import and the conversion of old
// texts: sections, the code page inside them, and the text form of each kind of column.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/connection.h"
#include "store/rule_text.h"

namespace gw::store::rule_text {

// UTF-8 to the bytes inside a section (GB18030).
std::string ToSectionBytes(std::string_view text);
// Those bytes back to UTF-8; nothing when they are not GB18030. A lone 0x80 is the euro sign
// of the Windows code page 936.
std::optional<std::string> FromSectionBytes(std::string_view bytes);

// "[column]" CR LF, the Base64 of the value (CR LF after every 76 characters), CR LF "[/column]";
// the column name in lower case. An empty value gives an empty line.
std::string EncodeSection(std::string_view column, std::string_view value);

enum class SectionState { Absent, Decoded, Damaged };
struct Section {
    SectionState state = SectionState::Absent;
    std::string value;  // Decoded only
};

// The first "[column]" with a "[/column]" at least one character behind it (names without case),
// the text between them trimmed and decoded. Damaged: not Base64, or not GB18030 bytes.
Section DecodeSection(std::string_view text, std::string_view column);

// The text with the first section of the column removed, with the line break behind it.
std::string RemoveSection(std::string_view text, std::string_view column);
// The text with the section of the column, holding value, put at the end after a CR LF.
std::string AppendSection(std::string_view text, std::string_view column, std::string_view value);
// The first section of the column replaced in place by the given text; appended when absent.
std::string ReplaceSection(std::string_view text, std::string_view column, std::string_view replacement);

enum class ColumnType { Text, Integer, YesNo, Double };
struct Column {
    std::string name;  // as the table spells it
    ColumnType type = ColumnType::Text;
};

// Every column of the kind's table, in the table's order (id first).
std::vector<Column> TableColumns(Connection& db, RuleKind kind);

// The value as a rule text holds it: text as stored, numbers in decimal, Yes/No as "True" or
// "False", NULL (and a number column's blank text) as the empty text.
std::string ValueText(const Rows& row, int column, ColumnType type);

// What a rule text's value stores in a column; nothing when the text is no value of that type.
using StoredValue = std::variant<std::string, std::int64_t, double>;
std::optional<StoredValue> ParseValueText(std::string_view column, ColumnType type, std::string_view text);

}  // namespace gw::store::rule_text
