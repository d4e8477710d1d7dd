/*
 * Rewrites text with a synonym table. The text is cut into pieces of 5000 characters, and each
 * piece runs through every parsed entry in table order. A piece keeps an ASCII-lowercased twin and
 * a filter of 4-byte windows over it. Matching happens on the twin, each replacement is written
 * into both strings, and the filter is rebuilt after a change.
 */
#include "rules/synonyms.h"

#include <string.h>

#include <cstdint>

#include "rules/text.h"

namespace gw::rules {

namespace {

// Pieces cap how much text each replacement copies and each filter rebuild hashes.
constexpr std::size_t kPieceCharacters = 5000;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool Aborted(const std::atomic<bool>* abort) { return abort && abort->load(std::memory_order_relaxed); }

// One usable line of the table: the word and what may replace it (none: deleted).
struct SynonymEntry {
    std::string word;
    std::string folded;  // the word with ASCII letters lower-cased
    std::vector<std::string> choices;
};

std::vector<SynonymEntry> ParseSynonymTable(std::string_view list) {
    std::string clean;
    clean.reserve(list.size());
    for (char c : list)
        if (c != '\t' && c != '\v' && c != '\f') clean.push_back(c == '\r' ? '\n' : c);
    std::vector<std::string> lines;
    SplitByText(clean, "\n", lines);
    std::vector<SynonymEntry> entries;
    entries.reserve(lines.size());
    for (std::string& line : lines) {
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.pop_back();
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        std::vector<std::string> parts;
        SplitByText(line, "=", parts);
        SynonymEntry entry;
        entry.word = std::move(parts[0]);
        entry.folded = AsciiLower(entry.word);
        entry.choices.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Which 4-byte windows a text holds, hashed into a bit set. A word with a window the text lacks
// cannot occur in it: most table lines are settled so, without a scan of the piece.
class WindowFilter {
public:
    void Build(std::string_view text) {
        bits_.assign(kWords, 0);
        // Each 4-byte window of the text sets one of 2^18 bits, kept in 4096 words of 64 bits; a
        // text under 4 bytes sets none.
        for (std::size_t i = 0; i + 4 <= text.size(); ++i) Set(Hash(text.data() + i));
    }
    bool MayContain(std::string_view word) const {
        // A word under 4 bytes has no window and always passes. A collision can pass an absent
        // word, but a present word never fails, so the filter only saves scans.
        for (std::size_t i = 0; i + 4 <= word.size(); ++i)
            if (!Test(Hash(word.data() + i))) return false;
        return true;
    }

private:
    static constexpr unsigned kBits = 18;
    static constexpr std::size_t kWords = (std::size_t{1} << kBits) / 64;
    static std::uint32_t Hash(const char* p) {
        std::uint32_t window;
        // memcpy reads the window without an alignment requirement; its value follows host byte
        // order, which is the same for Build and MayContain.
        memcpy(&window, p, 4);
        return (window * 0x9E3779B1u) >> (32 - kBits);
    }
    void Set(std::uint32_t h) { bits_[h / 64] |= std::uint64_t{1} << (h % 64); }
    bool Test(std::uint32_t h) const { return (bits_[h / 64] >> (h % 64)) & 1; }
    std::vector<std::uint64_t> bits_;
};

// A piece with its case-folded twin and the filter over the twin, kept in step.
struct Piece {
    std::string text;
    std::string folded;
    WindowFilter filter;
};

// Every non-overlapping occurrence, left to right, replaced; false when there was none.
bool ReplaceAllFolded(Piece& piece, const SynonymEntry& entry, std::string_view replacement) {
    if (!piece.filter.MayContain(entry.folded)) return false;
    const std::string_view hay = piece.folded;
    const std::string_view needle = entry.folded;
    auto find = [&](std::size_t from) -> std::size_t {
        if (from > hay.size()) return std::string_view::npos;
        const void* at = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - hay.data()) : std::string_view::npos;
    };
    std::size_t at = find(0);
    if (at == std::string_view::npos) return false;
    const std::string folded_replacement = AsciiLower(replacement);
    Piece out;
    out.filter = std::move(piece.filter);
    out.text.reserve(piece.text.size());
    out.folded.reserve(piece.text.size());
    std::size_t from = 0;
    for (; at != std::string_view::npos; at = find(from)) {
        // Offsets found in the twin fit text because ASCII lowercasing keeps every byte in place
        // and the length unchanged.
        out.text.append(piece.text, from, at - from).append(replacement);
        out.folded.append(piece.folded, from, at - from).append(folded_replacement);
        // The scan resumes after the match in the old twin, so this entry never matches text it
        // inserted ("a=aa" cannot loop); later entries do see it.
        from = at + needle.size();
    }
    out.text.append(piece.text, from);
    out.folded.append(piece.folded, from);
    out.filter.Build(out.folded);
    piece = std::move(out);
    return true;
}

}  // namespace

std::vector<std::string> SplitIntoChunks(std::string_view text, std::size_t characters) {
    std::vector<std::string> chunks;
    if (characters == 0) return chunks;
    std::size_t start = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuationByte(text[i])) continue;
        // A cut falls only on the first byte of a character, once the count is reached, so no
        // UTF-8 character is split: with 2 characters, "abc" gives "ab" and "c".
        if (count == characters) {
            chunks.emplace_back(text.substr(start, i - start));
            start = i;
            count = 0;
        }
        ++count;
    }
    if (start < text.size()) chunks.emplace_back(text.substr(start));
    return chunks;
}

std::string ReplaceSynonyms(std::string_view text, std::string_view synonym_list, RandomEngine& random,
                            const std::atomic<bool>* abort) {
    if (text.empty() || synonym_list.empty()) return std::string(text);
    const std::vector<SynonymEntry> entries = ParseSynonymTable(synonym_list);
    std::string out;
    out.reserve(text.size());
    for (std::string& chunk : SplitIntoChunks(text, kPieceCharacters)) {
        Piece piece;
        piece.text = std::move(chunk);
        piece.folded = AsciiLower(piece.text);
        piece.filter.Build(piece.folded);
        for (const SynonymEntry& entry : entries) {
            // Once abort is set, the remaining entries are skipped, and this piece and every later
            // piece are appended as they stand.
            if (Aborted(abort)) break;
            std::string_view replacement;
            if (entry.choices.size() == 1) replacement = entry.choices[0];
            else if (entry.choices.size() > 1)
                replacement = entry.choices[std::uniform_int_distribution<std::size_t>(0, entry.choices.size() - 1)(random)];
            ReplaceAllFolded(piece, entry, replacement);
        }
        out += piece.text;
    }
    return out;
}

std::string RewriteText(std::string_view text, std::string_view synonym_list, int level, RandomEngine& random,
                        const std::atomic<bool>* abort) {
    std::string out = ReplaceSynonyms(text, synonym_list, random, abort);
    return ShuffleParagraphs(out, level, random, abort);
}

}  // namespace gw::rules
