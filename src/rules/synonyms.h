#pragma once
// Rewriting a text so the published article differs from its source (伪原创): words swapped from
// the intermediate rule's synonym table, then paragraphs shuffled. The synonym worker runs these;
// abort, when given, is polled between table entries and between moves, and a set flag ends the
// work early keeping what is done.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "rules/random.h"

namespace gw::rules {

// The text cut into pieces of at most that many characters.
std::vector<std::string> SplitIntoChunks(std::string_view text, std::size_t characters);

// Each 5000-character piece through every entry of the table in order: old=new replaces,
// old=new1=new2... replaces with one of the new words picked once per piece, old= deletes.
// Words match without regard to the case of ASCII letters; a word across two pieces stays.
std::string ReplaceSynonyms(std::string_view text, std::string_view synonym_list, RandomEngine& random,
                            const std::atomic<bool>* abort = nullptr);

// How many paragraph moves a shuffle of that strength makes.
std::size_t ParagraphMoves(std::size_t paragraphs, int level);
// Each value (between "#-0-#") cut before every <p and <br, its paragraphs moved at random.
// Strength 0, or a text of 8 characters or fewer, changes nothing. Empty values are dropped.
std::string ShuffleParagraphs(std::string_view text, int level, RandomEngine& random,
                              const std::atomic<bool>* abort = nullptr);

// One synonym request: the replacement (when text and table are both non-empty), then the shuffle.
std::string RewriteText(std::string_view text, std::string_view synonym_list, int level, RandomEngine& random,
                        const std::atomic<bool>* abort = nullptr);

}  // namespace gw::rules
