/*
 * Provides the building blocks of rule texts: finding, encoding, decoding, removing and replacing
 * "[column]…[/column]" sections whose Base64 carries GB18030 bytes. It also picks a column's value
 * type from its name and declared SQL type, and converts values between the stored row and their
 * text form. Sections are located with rules::FindText, whose result is used as a 1-based position
 * with 0 for no match. Values flow outward as row → ValueText → EncodeSection and inward as
 * DecodeSection → ParseValueText → StoredValue.
 */
#include "store/rule_text_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <strings.h>

#include "platform/codepage.h"
#include "rules/base64.h"
#include "rules/text.h"
#include "store/table_columns.h"

namespace gw::store::rule_text {
namespace {

constexpr const char* kSectionCodePage = "GB18030";
// Line length handed to Base64Encode, so an encoded value breaks into lines of 76 characters.
constexpr std::size_t kBase64LineLength = 76;

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Windows code page 936 writes the euro sign as the single byte 0x80, which GB18030 leaves
// undefined; GB18030 has it as A2 E3.
std::string EuroToGb18030(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    // Walks whole GB18030 characters so that a 0x80 that is the second byte of a double-byte
    // character is copied, not replaced. Only a 0x80 standing where a character starts becomes A2
    // E3.
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x80) {
            out += "\xA2\xE3";
            ++i;
            continue;
        }
        std::size_t n = 1;
        // A lead byte 0x81..0xFE followed by a digit byte starts a four-byte character, and any
        // other second byte a two-byte one; e.g. 81 30 81 30 is copied as one unit of four.
        if (b > 0x80 && b < 0xFF && i + 1 < bytes.size()) {
            const auto b2 = static_cast<unsigned char>(bytes[i + 1]);
            n = (b2 >= 0x30 && b2 <= 0x39) ? 4 : 2;
        }
        n = std::min(n, bytes.size() - i);
        out.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}

// Offsets of a found section in the searched text; begin stays npos when none was found.
struct Span {
    std::size_t begin = std::string_view::npos;  // at "["
    std::size_t content = 0;                     // behind "[column]"
    std::size_t content_end = 0;                 // at "[/column]"
    std::size_t end = 0;                         // behind "[/column]"
    bool found() const { return begin != std::string_view::npos; }
};

// What the pattern \[column\]([\s\S]+?)\[/column\] finds first: a later opening tag can only
// find the same closing tags, so the first opening tag decides.
Span FindSection(std::string_view text, std::string_view column) {
    Span span;
    const std::string open = "[" + std::string(column) + "]";
    const std::string close = "[/" + std::string(column) + "]";
    const std::size_t o = rules::FindText(open, text, false);
    // FindText returns a 1-based position with 0 for no match, hence the o - 1 below.
    if (o == 0) return span;
    const std::size_t content = o - 1 + open.size();
    // The closing tag is searched from one character behind the opening tag, so "[x][/x]" with
    // nothing between finds no section.
    if (content + 1 > text.size()) return span;
    const std::size_t c = rules::FindText(close, text.substr(content + 1), false);
    if (c == 0) return span;
    span.begin = o - 1;
    span.content = content;
    // c is 1-based within the text that starts at content + 1, so the closing tag starts at
    // content + 1 + c - 1 = content + c.
    span.content_end = content + c;
    span.end = span.content_end + close.size();
    return span;
}

bool IsYesNoColumn(RuleKind kind, std::string_view column) {
    static constexpr const char* kCollection[] = {"isurlencode", "compresspage", "cachecontrol", "usegetpost", "usessl",
                                                  "getall",      "subpagepost",  "down",         "autolist"};
    static constexpr const char* kIntermediate[] = {"imgmark"};
    static constexpr const char* kPublish[] = {"isreply", "iscut", "accountmod", "isubb", "iscrlf", "ftp", "isloginpost"};
    auto in = [column](const auto& names) {
        for (const char* name : names)
            if (SameName(column, name)) return true;
        return false;
    };
    switch (kind) {
        case RuleKind::Collection: return in(kCollection);
        case RuleKind::Intermediate: return in(kIntermediate);
        case RuleKind::Publish: return in(kPublish);
    }
    return false;
}

bool Contains(std::string_view declared, std::string_view part) { return rules::FindText(part, declared, false) != 0; }

ColumnType TypeOf(RuleKind kind, std::string_view column, std::string_view declared) {
    // Yes/No is tested before Integer so that a listed column, or a declared type holding "bit" or
    // "bool", is not taken for an integer. "bigint" still holds "int" and reads as Integer,
    // "float" holds "floa" and reads as Double, and anything unmatched reads as Text.
    if (IsYesNoColumn(kind, column) || Contains(declared, "bit") || Contains(declared, "bool")) return ColumnType::YesNo;
    if (Contains(declared, "int")) return ColumnType::Integer;
    if (Contains(declared, "real") || Contains(declared, "floa") || Contains(declared, "doub")) return ColumnType::Double;
    return ColumnType::Text;
}

bool IsBlank(std::string_view text) { return rules::TrimBlanks(text).empty(); }

std::optional<std::int64_t> ParseInteger(std::string_view text) {
    // One leading '+' is allowed, since from_chars does not accept it. Blanks are not allowed, and
    // the whole text must be consumed, so "12abc" gives nothing.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> ParseDouble(std::string text) {
    // Written on a system whose decimal separator is a comma.
    if (text.find('.') == std::string::npos && std::count(text.begin(), text.end(), ',') == 1) {
        // "3,5" becomes "3.5"; "1,234.5" keeps its comma because it has a point, and then fails to
        // parse.
        text[text.find(',')] = '.';
    }
    std::string_view view(text);
    if (view.starts_with('+')) view.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
    // from_chars also parses "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || end != view.data() + view.size() || view.empty() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string DoubleText(double value) {
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same double, e.g.
    // 0.1 as "0.1".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Yes/No columns of older files became numbers: a True there is what the upgrade turns into 1.
std::int64_t FromOldYesNo(std::string_view column, std::int64_t value) {
    // Only these two columns map a negative value (the -1 that a True text becomes in
    // ParseValueText) to 1; other columns keep -1.
    if ((SameName(column, "ftppasv") || SameName(column, "ymupdir")) && value < 0) return 1;
    return value;
}

}  // namespace

std::string ToSectionBytes(std::string_view text) { return platform::FromUtf8(text, kSectionCodePage); }

std::optional<std::string> FromSectionBytes(std::string_view bytes) {
    // The euro byte is rewritten first so that text written with code page 936 decodes.
    const std::string gb = EuroToGb18030(bytes);
    std::string text = platform::ToUtf8(gb, kSectionCodePage);
    // GB18030 maps every character both ways, so only bytes it does not define fail to come back.
    if (platform::FromUtf8(text, kSectionCodePage) != gb) return std::nullopt;
    return text;
}

std::string EncodeSection(std::string_view column, std::string_view value) {
    const std::string name = rules::AsciiLower(column);
    return "[" + name + "]\r\n" + rules::Base64Encode(ToSectionBytes(value), kBase64LineLength) + "\r\n[/" + name +
           "]";
}

Section DecodeSection(std::string_view text, std::string_view column) {
    const Span span = FindSection(text, column);
    Section section;
    if (!span.found()) {
        // An opening tag without any end mark behind it is a text cut short, not a section left
        // out; "[x][/x]" holds nothing and counts as absent.
        const std::string open = "[" + std::string(column) + "]";
        const std::size_t o = rules::FindText(open, text, false);
        if (o != 0 && rules::FindText("[/" + std::string(column) + "]", text.substr(o - 1 + open.size()), false) == 0)
            section.state = SectionState::Damaged;
        return section;
    }
    // Only the blanks around the Base64 are trimmed before it is decoded; a failed decode leaves
    // bytes empty and the section Damaged.
    const auto bytes = rules::Base64Decode(rules::TrimBlanks(text.substr(span.content, span.content_end - span.content)));
    std::optional<std::string> value;
    if (bytes) value = FromSectionBytes(*bytes);
    if (!value) {
        section.state = SectionState::Damaged;
        return section;
    }
    section.state = SectionState::Decoded;
    section.value = std::move(*value);
    return section;
}

std::string RemoveSection(std::string_view text, std::string_view column) {
    const Span span = FindSection(text, column);
    if (!span.found()) return std::string(text);
    std::size_t end = span.end;
    // The CR LF directly behind the closing tag is removed with the section; the one in front of
    // it stays.
    if (text.substr(end).starts_with("\r\n")) end += 2;
    return std::string(text.substr(0, span.begin)) + std::string(text.substr(end));
}

std::string AppendSection(std::string_view text, std::string_view column, std::string_view value) {
    return std::string(text) + "\r\n" + EncodeSection(column, value);
}

std::string ReplaceSection(std::string_view text, std::string_view column, std::string_view replacement) {
    const Span span = FindSection(text, column);
    // An absent section is appended after a CR LF, as AppendSection does, but the replacement goes
    // in as given, not encoded.
    if (!span.found()) return std::string(text) + "\r\n" + std::string(replacement);
    return std::string(text.substr(0, span.begin)) + std::string(replacement) + std::string(text.substr(span.end));
}

std::vector<Column> TableColumns(Connection& db, RuleKind kind) {
    std::vector<Column> columns;
    for (const TableColumn& info : ReadTableColumns(db, RuleTable(kind))) {
        Column column;
        column.name = info.name;
        column.type = TypeOf(kind, column.name, info.type);
        columns.push_back(std::move(column));
    }
    return columns;
}

std::string ValueText(const Rows& row, int column, ColumnType type) {
    if (row.IsNull(column)) return {};
    if (type == ColumnType::Text) return row.Text(column);
    // An editor that cleared a number field may have left blank text: that is NULL too.
    if (row.IsText(column) && IsBlank(row.Text(column))) return {};
    switch (type) {
        case ColumnType::YesNo: return row.Int64(column) != 0 ? "True" : "False";
        case ColumnType::Double: return DoubleText(row.Double(column));
        case ColumnType::Integer:
            // An integer column may still hold a real. A fractional one such as 2.5 is written as
            // "2.5" rather than cut to 2, while a whole one such as 3.0 falls through to the
            // integer read.
            if (row.IsReal(column)) {
                const double d = row.Double(column);
                if (d != std::floor(d)) return DoubleText(d);
            }
            return std::to_string(row.Int64(column));
        case ColumnType::Text: break;
    }
    return row.Text(column);
}

std::optional<StoredValue> ParseValueText(std::string_view column, ColumnType type, std::string_view text) {
    // Text columns keep the value untrimmed; every other type is trimmed and compared without
    // ASCII case.
    if (type == ColumnType::Text) return StoredValue(std::string(text));
    const std::string value = rules::TrimBlanks(text);
    const std::string lower = rules::AsciiLower(value);
    switch (type) {
        case ColumnType::YesNo: {
            if (lower == "true") return StoredValue(std::int64_t{1});
            if (lower == "false") return StoredValue(std::int64_t{0});
            const auto number = ParseInteger(value);
            if (!number) return std::nullopt;
            // Any non-zero number counts as true: "5" and "-1" both store 1.
            return StoredValue(std::int64_t{*number != 0 ? 1 : 0});
        }
        case ColumnType::Integer: {
            std::optional<std::int64_t> number;
            // Integer columns take True as -1 and False as 0; e.g. "True" stores -1 in most
            // columns but 1 in ftppasv.
            if (lower == "true") number = -1;
            else if (lower == "false") number = 0;
            else number = ParseInteger(value);
            if (!number) return std::nullopt;
            return StoredValue(FromOldYesNo(column, *number));
        }
        case ColumnType::Double: {
            const auto number = ParseDouble(value);
            if (!number) return std::nullopt;
            return StoredValue(*number);
        }
        case ColumnType::Text: break;
    }
    return std::nullopt;
}

}  // namespace gw::store::rule_text
