/*
 * Translates between an item's ItemFlags and the ten comma-separated fields of its block in
 * userparaflag. ReadItemFlags takes the block out of the column and parses it by field position.
 * WriteItemFlags formats all ten fields and passes them to the block writer under the new name.
 * Parsing accepts shorter values and fills the missing fields with defaults, while formatting
 * always writes ten, so reading a rule and writing it back brings it to the full form.
 */
#include "store/item_flags.h"

#include "rules/blocks.h"
#include "rules/text.h"

#include <charconv>
#include <vector>

namespace gw::store {
namespace {

// Every field counts, empty ones included: positions decide the meaning.
std::vector<std::string> SplitFields(std::string_view value) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = value.find(',', from);
        fields.emplace_back(value.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return fields;
}

const char* Packed(bool value) { return value ? "-1" : "0"; }

// An empty text is written as one blank so the field is never empty; the parser's TrimBlanks turns
// it back into empty.
std::string BlankForNone(const std::string& text) { return text.empty() ? " " : text; }

}  // namespace

bool ParsePackedBool(std::string_view text) {
    const std::string t = gw::rules::TrimBlanks(text);
    const std::string lower = gw::rules::AsciiLower(t);
    if (lower == "true") return true;
    if (lower == "false") return false;
    // Anything else must be an integer filling the whole trimmed text: "-1" and "5" are true,
    // while "0", "1.5", "" and an out-of-range number are false.
    long long number = 0;
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    const auto [ptr, ec] = std::from_chars(begin, end, number);
    return ec == std::errc() && ptr == end && number != 0;
}

ItemFlags ParseItemFlags(std::string_view value) {
    ItemFlags flags;
    if (value.empty()) return flags;
    const std::vector<std::string> f = SplitFields(value);
    const std::size_t n = f.size();
    // With fewer than four fields every option keeps its default.
    if (n < 4) return flags;
    flags.many = ParsePackedBool(f[0]);
    flags.download = ParsePackedBool(f[1]);
    flags.is_url = ParsePackedBool(f[2]);
    flags.group = gw::rules::TrimBlanks(f[3]);
    if (n >= 5) flags.rewrite = ParsePackedBool(f[4]);
    if (n >= 6) flags.extension = gw::rules::TrimBlanks(f[5]);
    if (n >= 7) flags.paged = ParsePackedBool(f[6]);
    // Fields 8 and 9 are read only together, so a value of exactly eight fields leaves trim off.
    if (n >= 9) {
        flags.trim = ParsePackedBool(f[7]);
        flags.not_empty = ParsePackedBool(f[8]);
    }
    if (n >= 10) flags.decode = ParsePackedBool(f[9]);
    return flags;
}

std::string FormatItemFlags(const ItemFlags& flags) {
    std::string out;
    out.append(Packed(flags.many)).append(",");
    out.append(Packed(flags.download)).append(",");
    out.append(Packed(flags.is_url)).append(",");
    out.append(BlankForNone(flags.group)).append(",");
    out.append(Packed(flags.rewrite)).append(",");
    out.append(BlankForNone(flags.extension)).append(",");
    out.append(Packed(flags.paged)).append(",");
    out.append(Packed(flags.trim)).append(",");
    out.append(Packed(flags.not_empty)).append(",");
    out.append(Packed(flags.decode));
    return out;
}

ItemFlags ReadItemFlags(std::string_view userparaflag, std::string_view item_name) {
    return ParseItemFlags(gw::rules::ExtractBlock(item_name, userparaflag));
}

std::string WriteItemFlags(std::string_view userparaflag, std::string_view old_name, std::string_view new_name,
                           const ItemFlags& flags) {
    return gw::rules::WriteBlock(userparaflag, old_name, new_name, FormatItemFlags(flags));
}

}  // namespace gw::store
