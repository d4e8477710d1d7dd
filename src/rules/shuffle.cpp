// Paragraph shuffling of a synonym request.
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "rules/blocks.h"
#include "rules/synonyms.h"
#include "rules/text.h"

namespace gw::rules {

namespace {

std::size_t CountCharacters(std::string_view text) {
    std::size_t n = 0;
    // Counts UTF-8 code points by skipping continuation bytes: "éa" is 3 bytes and 2 characters.
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return n;
}

// A separator before every <p and <br (any case).
std::string MarkParagraphs(std::string_view value) {
    std::string out;
    out.reserve(value.size() + value.size() / 16);
    for (std::size_t i = 0; i < value.size(); ++i) {
        // FindText gives a 1-based position, so 1 means the tag starts here. The separator goes
        // before the '<', so each piece begins with its tag and any text before the first tag
        // forms the first piece. "<p" also matches "<pre".
        if (value[i] == '<' && (FindText("<p", value.substr(i, 2), false) == 1 ||
                                FindText("<br", value.substr(i, 3), false) == 1))
            out.append(kValueSeparator);
        out.push_back(value[i]);
    }
    return out;
}

// The paragraphs of one value in blocks of a few hundred, so that taking one out at a position
// and putting it back at another costs the square root of their count rather than the count:
// a page of short paragraphs has hundreds of thousands, and as many moves.
class ParagraphList {
public:
    explicit ParagraphList(std::vector<std::string> paragraphs) {
        for (std::size_t i = 0; i < paragraphs.size(); i += kBlock) {
            const auto begin = paragraphs.begin() + static_cast<std::ptrdiff_t>(i);
            const auto end = paragraphs.begin() + static_cast<std::ptrdiff_t>(std::min(i + kBlock, paragraphs.size()));
            blocks_.emplace_back(std::make_move_iterator(begin), std::make_move_iterator(end));
        }
    }

    std::string Take(std::size_t at) {
        const auto [b, k] = Locate(at);
        std::string taken = std::move(blocks_[b][k]);
        blocks_[b].erase(blocks_[b].begin() + static_cast<std::ptrdiff_t>(k));
        // Empty blocks are removed so Locate never has to step over one.
        if (blocks_[b].empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
        return taken;
    }

    void Put(std::size_t at, std::string paragraph) {
        if (blocks_.empty()) blocks_.emplace_back();
        std::size_t b = 0;
        while (b + 1 < blocks_.size() && at > blocks_[b].size()) at -= blocks_[b++].size();
        auto& block = blocks_[b];
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(at), std::move(paragraph));
        // A block grown past 512 keeps its first 256 paragraphs and moves the rest into a new
        // block right after it.
        if (block.size() > 2 * kBlock) {
            std::vector<std::string> back(std::make_move_iterator(block.begin() + kBlock),
                                          std::make_move_iterator(block.end()));
            block.resize(kBlock);
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(back));
        }
    }

    void AppendTo(std::string& out) const {
        for (const auto& block : blocks_)
            for (const std::string& paragraph : block) out.append(paragraph);
    }

private:
    static constexpr std::size_t kBlock = 256;

    std::pair<std::size_t, std::size_t> Locate(std::size_t at) const {
        std::size_t b = 0;
        while (at >= blocks_[b].size()) at -= blocks_[b++].size();
        return {b, at};
    }

    std::vector<std::vector<std::string>> blocks_;
};

}  // namespace

std::size_t ParagraphMoves(std::size_t paragraphs, int level) {
    if (paragraphs < 2 || level <= 0) return 0;
    // About a tenth of the count plus one, times the level, capped at one fewer than the count: 25
    // paragraphs at level 2 give (2 + 1) * 2 = 6 moves, and 5 at level 10 give min(10, 4) = 4.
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
        // n is read before paragraphs is moved into the list; moves is nonzero only when n is at
        // least 2, so n - 2 below cannot wrap.
        const std::size_t n = paragraphs.size();
        ParagraphList list(std::move(paragraphs));
        for (std::size_t m = 0; m < moves; ++m) {
            // A set flag stops the moves of this value and of every later one, keeping the moves
            // already made.
            if (abort && abort->load(std::memory_order_relaxed)) break;
            std::string moved = list.Take(std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
            // After Take the list holds n - 1 paragraphs, and the new place is drawn from 0 to n -
            // 2.
            list.Put(std::uniform_int_distribution<std::size_t>(0, n - 2)(random), std::move(moved));
        }
        if (v) out.append(kValueSeparator);
        list.AppendTo(out);
    }
    return out;
}

}  // namespace gw::rules
