// Paragraph shuffling of a synonym request.
#include <algorithm>

#include "rules/blocks.h"
#include "rules/synonyms.h"
#include "rules/text.h"

namespace gw::rules {

namespace {

std::size_t CountCharacters(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return n;
}

// A separator before every <p and <br (any case).
std::string MarkParagraphs(std::string_view value) {
    std::string out;
    out.reserve(value.size() + value.size() / 16);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '<' && (FindText("<p", value.substr(i, 2), false) == 1 ||
                                FindText("<br", value.substr(i, 3), false) == 1))
            out.append(kValueSeparator);
        out.push_back(value[i]);
    }
    return out;
}

}  // namespace

std::size_t ParagraphMoves(std::size_t paragraphs, int level) {
    if (paragraphs < 2 || level <= 0) return 0;
    return std::min((paragraphs / 10 + 1) * static_cast<std::size_t>(level), paragraphs - 1);
}

std::string ShuffleParagraphs(std::string_view text, int level, RandomEngine& random,
                              const std::atomic<bool>* abort) {
    if (level <= 0 || CountCharacters(text) <= 8) return std::string(text);
    std::vector<std::string> values;
    SplitByText(text, kValueSeparator, values);
    std::string out;
    out.reserve(text.size());
    for (std::size_t v = 0; v < values.size(); ++v) {
        std::vector<std::string> paragraphs;
        SplitByText(MarkParagraphs(values[v]), kValueSeparator, paragraphs);
        const std::size_t moves = ParagraphMoves(paragraphs.size(), level);
        for (std::size_t m = 0; m < moves; ++m) {
            if (abort && abort->load(std::memory_order_relaxed)) break;
            const std::size_t n = paragraphs.size();
            const auto from = static_cast<std::ptrdiff_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
            std::string moved = std::move(paragraphs[static_cast<std::size_t>(from)]);
            paragraphs.erase(paragraphs.begin() + from);
            const auto to = static_cast<std::ptrdiff_t>(std::uniform_int_distribution<std::size_t>(0, n - 2)(random));
            paragraphs.insert(paragraphs.begin() + to, std::move(moved));
        }
        if (v) out.append(kValueSeparator);
        for (const std::string& paragraph : paragraphs) out.append(paragraph);
    }
    return out;
}

}  // namespace gw::rules
