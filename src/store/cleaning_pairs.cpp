/*
 * Converts a cleaning group between its block text and a list of pairs. Parsing trims the value
 * and hides each CR LF behind a marker before splitting at "<%~%>". Each piece is then cut at its
 * first "<%=%>" and the line breaks are put back. Formatting writes a leading "<%~%>" and ends
 * each entry with one, skipping an entry already found in the text built so far.
 */
#include "store/cleaning_pairs.h"

#include "rules/blocks.h"
#include "rules/text.h"

namespace gw::store {
namespace {

constexpr std::string_view kPairEnd = "<%~%>";
constexpr std::string_view kPairMiddle = "<%=%>";
constexpr std::string_view kLineBreak = "<%br%>";

}  // namespace

std::vector<CleaningPair> ParseCleaningPairs(std::string_view value) {
    using namespace gw::rules;
    std::vector<std::string> pieces;
    // Only CR LF pairs become the marker; a lone CR or LF stays as it is. For example,
    // "<%~%>a<%=%>b<%~%>" gives the pieces, and the one holding "a<%=%>b" becomes the pair {a, b}.
    SplitByText(ReplaceAllText(TrimBlanks(value), "\r\n", kLineBreak), kPairEnd, pieces);
    std::vector<CleaningPair> pairs;
    for (const std::string& piece : pieces) {
        const std::size_t middle = piece.find(kPairMiddle);
        if (middle == std::string::npos) continue;
        pairs.push_back({ReplaceAllText(piece.substr(0, middle), kLineBreak, "\r\n"),
                         ReplaceAllText(piece.substr(middle + kPairMiddle.size()), kLineBreak, "\r\n")});
    }
    return pairs;
}

std::string FormatCleaningPairs(const std::vector<CleaningPair>& pairs) {
    std::string value(kPairEnd);
    for (const CleaningPair& pair : pairs) {
        if (pair.search.empty()) continue;
        std::string entry = pair.search;
        entry.append(kPairMiddle).append(pair.replacement).append(kPairEnd);
        // The search is made with the "<%~%>" that ends the entry before it, so it matches only a
        // whole entry and not the tail of another. A result of 0 appends the entry.
        if (gw::rules::FindText(std::string(kPairEnd) + entry, value, false) == 0) value += entry;
    }
    return value;
}

std::vector<CleaningPair> ReadCleaningGroup(std::string_view zhengliitem, std::string_view group) {
    return ParseCleaningPairs(gw::rules::ExtractBlock(group, zhengliitem));
}

std::string WriteCleaningGroup(std::string_view zhengliitem, std::string_view old_name, std::string_view new_name,
                               const std::vector<CleaningPair>& pairs) {
    return gw::rules::WriteBlock(zhengliitem, old_name, new_name, FormatCleaningPairs(pairs));
}

}  // namespace gw::store
