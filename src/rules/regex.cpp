#define PCRE2_CODE_UNIT_WIDTH 8
#include "rules/regex.h"

#include <pcre2.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <unordered_map>

namespace gw::rules {

// A pattern as the JIT runs it, and the same pattern with a time-budget callout for the
// interpreter. Callouts are kept out of the JIT code: with one present the JIT tracks the last
// capture and a lazy scan inside a group runs at half speed.
struct CompiledPattern {
    pcre2_code* code = nullptr;
    bool jit = false;
    bool windowed = false;  // the JIT may search in windows of start positions (no \G)
    pcre2_code* guarded = nullptr;  // compiled on the first interpreter run
    bool guarded_tried = false;
    std::string text;
    std::string error;  // set when the pattern did not compile
    ~CompiledPattern() {
        if (code) pcre2_code_free(code);
        if (guarded) pcre2_code_free(guarded);
    }
};

struct RegexSearch::MatchData {
    pcre2_match_data* data = nullptr;
    std::chrono::nanoseconds time_left{0};
    std::size_t window = 0;  // start positions the next JIT call may try
    ~MatchData() {
        if (data) pcre2_match_data_free(data);
    }
};

namespace {

constexpr std::size_t kCacheCapacity = 64;
constexpr std::size_t kJitStackStart = 64 * 1024;
constexpr std::size_t kJitStackMax = 8 * 1024 * 1024;

// The JIT runs without callouts (see CompiledPattern) and counts its match limit per start
// position, so one call over many start positions can run for minutes: a lazy scan that fails
// from each of 80,000 candidates over a 240 KB page is a few billion steps, none of them over
// the limit. It therefore searches in windows of start positions (PCRE2's offset limit) and
// looks at the clock between them. A window grows while it passes within one tick of the clock
// (see CoarseNow), shrinks when it is dear, and never covers more starts than the time left could
// pay for if each start scanned the rest of the subject.
constexpr std::size_t kWindowMin = 64;
constexpr std::size_t kWindowStart = 1024;
constexpr std::int64_t kScanNanosPerByte = 4;
constexpr std::chrono::milliseconds kDearWindow{20};

// The budget is read on the coarse clock only: it costs a few nanoseconds where the precise one
// costs tens (a cleaning rule reads it twice for each of thousands of matches on a page), and its
// resolution (1-4 ms) is ample for a budget measured in seconds. A call shorter than a tick is
// counted as nothing or as a whole tick, in proportion to its length, so the sum over many short
// calls still comes to the time spent.
std::chrono::nanoseconds CoarseNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Per thread, so that matching needs no lock: contexts, the JIT stack and the pattern cache.
struct ThreadState {
    pcre2_compile_context* compile_context = nullptr;
    pcre2_match_context* match_context = nullptr;
    pcre2_jit_stack* jit_stack = nullptr;
    struct Entry {
        std::shared_ptr<CompiledPattern> compiled;
        std::uint64_t last_use = 0;
    };
    std::unordered_map<std::string, Entry, StringHash, std::equal_to<>> cache;
    std::uint64_t uses = 0;

    ThreadState() {
        compile_context = pcre2_compile_context_create(nullptr);
        // ANY would also end a line at byte 0x85, the last byte of many UTF-8 Chinese characters.
        pcre2_set_newline(compile_context, PCRE2_NEWLINE_ANYCRLF);
        pcre2_set_bsr(compile_context, PCRE2_BSR_ANYCRLF);
        match_context = pcre2_match_context_create(nullptr);
        jit_stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
        if (jit_stack) pcre2_jit_stack_assign(match_context, nullptr, jit_stack);
    }
    ~ThreadState() {
        cache.clear();
        pcre2_jit_stack_free(jit_stack);
        pcre2_match_context_free(match_context);
        pcre2_compile_context_free(compile_context);
    }
};

ThreadState& State() {
    thread_local ThreadState state;
    return state;
}

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

bool IsQuantifierStart(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

// Where the time-budget callout goes: behind the literal text a pattern starts with, so that
// the search for that text stays intact and the callout runs once per real candidate. A
// pattern with alternatives gets it at the front, where every branch passes.
std::size_t CalloutPosition(std::string_view p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\\') ++i;
        else if (p[i] == '|') return 0;
    }
    std::size_t pos = 0;
    std::size_t last_item = 0;
    while (pos < p.size()) {
        char c = p[pos];
        if (c == '\\') {
            if (pos + 1 >= p.size()) break;
            auto next = static_cast<unsigned char>(p[pos + 1]);
            bool escaped_literal = next >= 0x80 || !std::isalnum(next);
            if (!escaped_literal) break;
            last_item = pos;
            pos += 2;
            continue;
        }
        if (std::string_view("^$.|?*+()[]{}").find(c) != std::string_view::npos) break;
        last_item = pos;
        ++pos;
    }
    if (pos < p.size() && IsQuantifierStart(p[pos])) pos = last_item;
    return pos;
}

pcre2_code* CompileText(std::string_view pattern, ThreadState& state, int& error_code, PCRE2_SIZE& error_offset) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                         PCRE2_CASELESS | PCRE2_USE_OFFSET_LIMIT, &error_code, &error_offset, state.compile_context);
}

std::shared_ptr<CompiledPattern> Compile(std::string_view pattern, ThreadState& state) {
    auto compiled = std::make_shared<CompiledPattern>();
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    compiled->code = CompileText(pattern, state, error_code, error_offset);
    if (!compiled->code) {
        compiled->error = ErrorText(error_code) + "，位置 " + std::to_string(error_offset);
        return compiled;
    }
    compiled->text = std::string(pattern);
    compiled->jit = pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0;
    // \G holds at the start offset of each call: windows would move it.
    compiled->windowed = compiled->jit && pattern.find("\\G") == std::string_view::npos;
    return compiled;
}

// The interpreter restarts its step count at every start position, so a pattern that costs
// just under the limit at each of many positions would run for ages; the callout lets the
// time budget end it. Leading (*...) settings refuse to follow a callout: such a pattern keeps
// its step limits only.
pcre2_code* GuardedCode(CompiledPattern& compiled) {
    if (!compiled.guarded_tried) {
        compiled.guarded_tried = true;
        const std::string_view text = compiled.text;
        const std::size_t at = CalloutPosition(text);
        std::string guarded;
        guarded.reserve(text.size() + 4);
        guarded.append(text.substr(0, at)).append("(?C)").append(text.substr(at));
        int error_code = 0;
        PCRE2_SIZE error_offset = 0;
        compiled.guarded = CompileText(guarded, State(), error_code, error_offset);
    }
    return compiled.guarded ? compiled.guarded : compiled.code;
}

std::shared_ptr<CompiledPattern> CachedCompile(std::string_view pattern) {
    ThreadState& state = State();
    ++state.uses;
    if (auto it = state.cache.find(pattern); it != state.cache.end()) {
        it->second.last_use = state.uses;
        return it->second.compiled;
    }
    auto compiled = Compile(pattern, state);
    if (state.cache.size() >= kCacheCapacity) {
        auto oldest = std::min_element(state.cache.begin(), state.cache.end(), [](const auto& a, const auto& b) {
            return a.second.last_use < b.second.last_use;
        });
        state.cache.erase(oldest);
    }
    state.cache.emplace(std::string(pattern), ThreadState::Entry{compiled, state.uses});
    return compiled;
}

struct Deadline {
    std::chrono::nanoseconds at;
    bool expired = false;
};

int CheckDeadline(pcre2_callout_block*, void* data) {
    auto* deadline = static_cast<Deadline*>(data);
    if (CoarseNow() < deadline->at) return 0;
    deadline->expired = true;
    return PCRE2_ERROR_CALLOUT;
}

std::uint32_t Saturate(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// A few UTF-8 characters of the pattern, for a log line.
std::string Excerpt(std::string_view text) {
    constexpr std::size_t kMax = 160;
    if (text.size() <= kMax) return std::string(text);
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "…";
}

}  // namespace

bool RegexMatch::took_part(int group) const {
    auto i = static_cast<std::size_t>(group) * 2;
    return group >= 0 && i + 1 < offsets.size() && offsets[i] != PCRE2_UNSET;
}

std::string_view RegexMatch::group(std::string_view subject, int group) const {
    if (!took_part(group)) return {};
    auto i = static_cast<std::size_t>(group) * 2;
    std::size_t begin = offsets[i], end = offsets[i + 1];
    if (end < begin || end > subject.size()) return {};
    return subject.substr(begin, end - begin);
}

// Measured here: a lazy capture over a page costs one or two steps per byte and no heap, so
// these leave a wide margin for real rules while a runaway rule stops within seconds (the JIT
// does about a billion steps a second, the interpreter a tenth of that).
RegexLimits RegexLimits::ForSubject(std::size_t subject_size) {
    const std::uint64_t size = subject_size;
    RegexLimits limits;
    limits.match_steps = Saturate(10'000'000 + 10 * size);
    limits.depth = Saturate(10'000'000 + size);
    limits.heap_kib = Saturate(64 * 1024 + size / 64);
    limits.time = std::chrono::milliseconds(2000 + size * 500 / (1024 * 1024));
    return limits;
}

RegexSearch::RegexSearch(std::string_view pattern, std::string_view subject)
    : RegexSearch(pattern, subject, RegexLimits::ForSubject(subject.size())) {}

RegexSearch::RegexSearch(std::string_view pattern, std::string_view subject, const RegexLimits& limits)
    : compiled_(CachedCompile(pattern)), subject_(subject), limits_(limits), data_(std::make_unique<MatchData>()) {
    if (!compiled_->code) {
        Fail(RegexStatus::CompileError, "编译失败：" + compiled_->error);
        return;
    }
    data_->data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    if (!data_->data) {
        Fail(RegexStatus::Error, "内存不足");
        return;
    }
    data_->time_left = limits.time;
    data_->window = kWindowStart;
    match_.offsets.assign(2 * (static_cast<std::size_t>(GroupCount()) + 1), PCRE2_UNSET);
}

RegexSearch::~RegexSearch() = default;

void RegexSearch::Fail(RegexStatus status, std::string error) {
    done_ = true;
    status_ = status;
    error_ = std::move(error);
}

bool RegexSearch::Next() {
    if (done_) return false;
    if (offset_ > subject_.size()) {
        Fail(RegexStatus::NoMatch, {});
        return false;
    }
    if (data_->time_left <= std::chrono::nanoseconds::zero()) {
        Fail(RegexStatus::LimitHit, "匹配超出限制（time limit exceeded），按无匹配处理");
        return false;
    }
    pcre2_match_context* context = State().match_context;
    pcre2_set_match_limit(context, limits_.match_steps);
    pcre2_set_depth_limit(context, limits_.depth);
    pcre2_set_heap_limit(context, limits_.heap_kib);
    const std::chrono::nanoseconds started = CoarseNow();
    std::chrono::nanoseconds clock = started;
    Deadline deadline{started + data_->time_left};

    static const char kEmpty = '\0';
    auto subject = reinterpret_cast<PCRE2_SPTR>(subject_.data() ? subject_.data() : &kEmpty);
    int rc = PCRE2_ERROR_JIT_STACKLIMIT;
    std::size_t from = offset_;
    if (compiled_->jit && limits_.jit) {
        while (true) {
            std::size_t window = PCRE2_UNSET;
            if (compiled_->windowed) {
                const std::int64_t left = (deadline.at - clock).count();
                const std::int64_t rest = static_cast<std::int64_t>(subject_.size() - from) + 1;
                const auto affordable = static_cast<std::size_t>(std::max<std::int64_t>(0, left / (kScanNanosPerByte * rest)));
                window = std::clamp(data_->window, kWindowMin, std::max(kWindowMin, affordable));
            }
            const bool last = window == PCRE2_UNSET || subject_.size() - from <= window;
            pcre2_set_offset_limit(context, last ? PCRE2_UNSET : from + window);
            const std::chrono::nanoseconds window_started = clock;
            rc = pcre2_jit_match(compiled_->code, subject, subject_.size(), from, PCRE2_NOTEMPTY, data_->data, context);
            clock = CoarseNow();
            if (clock == window_started) data_->window = std::min(window, subject_.size()) * 2;
            else if (clock - window_started > kDearWindow) data_->window = std::max(kWindowMin, window / 4);
            if (rc != PCRE2_ERROR_NOMATCH || last) break;
            from += window + 1;
            if (clock >= deadline.at) {
                deadline.expired = true;
                rc = PCRE2_ERROR_CALLOUT;
                break;
            }
        }
        pcre2_set_offset_limit(context, PCRE2_UNSET);
    }
    // The interpreter keeps its backtracking on the heap, under the heap limit; the windows
    // before `from` held no match.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        pcre2_set_callout(context, CheckDeadline, &deadline);
        rc = pcre2_match(GuardedCode(*compiled_), subject, subject_.size(), from, PCRE2_NOTEMPTY | PCRE2_NO_JIT,
                         data_->data, context);
        pcre2_set_callout(context, nullptr, nullptr);
        clock = CoarseNow();
    }
    data_->time_left -= clock - started;

    if (rc > 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_->data);
        std::copy(ovector, ovector + match_.offsets.size(), match_.offsets.begin());
        match_.highest = rc - 1;
        offset_ = std::max(match_.end(), offset_ + 1);
        status_ = RegexStatus::Matched;
        return true;
    }
    if (rc == PCRE2_ERROR_NOMATCH) {
        Fail(RegexStatus::NoMatch, {});
    } else if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
               (rc == PCRE2_ERROR_CALLOUT && deadline.expired)) {
        std::string why = deadline.expired ? std::string("time limit exceeded") : ErrorText(rc);
        Fail(RegexStatus::LimitHit, "匹配超出限制（" + why + "），按无匹配处理");
    } else {
        Fail(RegexStatus::Error, "匹配出错：" + ErrorText(rc));
    }
    return false;
}

int RegexSearch::GroupNumber(std::string_view name) const {
    if (!compiled_->code) return -1;
    std::string key(name);
    int n = pcre2_substring_number_from_name(compiled_->code, reinterpret_cast<PCRE2_SPTR>(key.c_str()));
    return n > 0 ? n : -1;
}

int RegexSearch::GroupCount() const {
    if (!compiled_->code) return 0;
    std::uint32_t count = 0;
    pcre2_pattern_info(compiled_->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

void ReportRegexFailure(const RegexSearch& search, std::string_view pattern, const MatchHooks& hooks) {
    if (search.status() == RegexStatus::Matched || search.status() == RegexStatus::NoMatch || !hooks.warn) return;
    hooks.warn("正则表达式" + search.error() + "：" + Excerpt(pattern));
}

}  // namespace gw::rules
