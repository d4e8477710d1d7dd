#pragma once
// PCRE2 in byte mode over UTF-8, with the options every rule uses: caseless (ASCII only),
// ANYCRLF newlines, NOTEMPTY matches, JIT where available, and limits that grow with the
// subject so a user's rule can never hang the program. Only src/rules uses this directly.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/types.h"

namespace gw::rules {

// Offsets of one match: pairs (start, end) per group, npos for a group that took no part.
struct RegexMatch {
    std::vector<std::size_t> offsets;  // 2 * (groups + 1)
    int highest = 0;                   // highest group number that took part (0: only the whole match)
    std::size_t start() const { return offsets[0]; }
    std::size_t end() const { return offsets[1]; }
    bool took_part(int group) const;
    std::string_view group(std::string_view subject, int group) const;
};

// Why a search ended without a further match.
enum class RegexStatus { Matched, NoMatch, CompileError, LimitHit, Error };

// What one search may spend. PCRE2 counts steps per start position; the time budget, spent
// only inside the matcher, is checked before every match and, in the interpreter, at every
// candidate start.
struct RegexLimits {
    std::uint32_t match_steps = 0;
    std::uint32_t depth = 0;
    std::uint32_t heap_kib = 0;
    std::chrono::milliseconds time{0};
    bool jit = true;  // false runs the interpreter, as after the JIT stack ran out
    static RegexLimits ForSubject(std::size_t subject_size);
};

struct CompiledPattern;

// Walks the matches of one pattern over one subject, each attempt with NOTEMPTY, the next one
// starting where the last ended. Compiled patterns come from a per-thread cache, so repeated
// calls with the same pattern cost no compile. The subject must outlive the search.
class RegexSearch {
public:
    RegexSearch(std::string_view pattern, std::string_view subject);
    RegexSearch(std::string_view pattern, std::string_view subject, const RegexLimits& limits);
    ~RegexSearch();
    RegexSearch(const RegexSearch&) = delete;
    RegexSearch& operator=(const RegexSearch&) = delete;

    // Finds the next match; false at the end, on a compile error or when a limit was hit.
    bool Next();
    const RegexMatch& match() const { return match_; }
    std::string_view group(int n) const { return match_.group(subject_, n); }
    std::string_view subject() const { return subject_; }
    RegexStatus status() const { return status_; }
    // The reason for CompileError, LimitHit or Error, in words fit for a log line.
    const std::string& error() const { return error_; }
    // Named groups of the compiled pattern: number by name, -1 when absent.
    int GroupNumber(std::string_view name) const;
    int GroupCount() const;

private:
    void Fail(RegexStatus status, std::string error);

    std::shared_ptr<CompiledPattern> compiled_;
    std::string_view subject_;
    RegexLimits limits_;
    struct MatchData;
    std::unique_ptr<MatchData> data_;
    std::size_t offset_ = 0;
    bool done_ = false;
    RegexMatch match_;
    RegexStatus status_ = RegexStatus::NoMatch;
    std::string error_;
};

// Reports a failed search through hooks.warn (no call for a plain no-match).
void ReportRegexFailure(const RegexSearch& search, std::string_view pattern, const MatchHooks& hooks);

}  // namespace gw::rules
