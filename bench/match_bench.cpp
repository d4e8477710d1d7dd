// Rule matching against raw PCRE2-JIT on the same patterns, on generated pages of realistic
// shape. Prints the throughput ratio ours/raw at the end of the run.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "rules/match.h"
#include "rules/pattern.h"

namespace {

using namespace gw::rules;

// Two <%var%> wildcards and two captures; the raw loops read capture groups 1 and 2 as the fileid
// and title values.
const std::string kListRule =
    "<li><a href=\"<%fileid%>\" title=\"<%var%>\"><%title%></a><span><%var%></span></li>";
const std::string kItemRule = "<div class=\"content\"><%content%></div>";

const char* const kTitles[] = {"国务院常务会议部署进一步稳经济一揽子政策措施", "Local team wins the regional final",
                               "新能源汽车销量同比增长百分之三十", "城市更新行动：老旧小区改造提速",
                               "Weather: heavy rain expected this weekend"};

// About 1 MB: navigation, 5,000 entries each with some markup around it, a footer.
std::string ListPage() {
    // Separator items and tag blocks between entries lack the rule's <li><a href= opening, so the
    // expected match count is the 5,000 entries.
    std::string page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>新闻列表</title>"
                       "<link rel=\"stylesheet\" href=\"/css/main.css\"></head>\r\n<body>\r\n<div class=\"nav\">";
    for (int i = 0; i < 40; ++i) page += "<a href=\"/channel/" + std::to_string(i) + "/\">频道" + std::to_string(i) + "</a> ";
    page += "</div>\r\n<div class=\"list\"><ul>\r\n";
    for (int i = 0; i < 5000; ++i) {
        const std::string id = std::to_string(100000 + i);
        const std::string title = std::string(kTitles[i % 5]) + " " + std::to_string(i);
        // Each entry gets a distinct id from 100000 upward and a day from 10 to 29 by i % 20, e.g.
        // entry 25 links /news/2024/0515/100025.html.
        page += "<li><a href=\"/news/2024/05" + std::to_string(10 + i % 20) + "/" + id + ".html\" title=\"" + title +
                "\">" + title + "</a><span>2024-05-" + std::to_string(10 + i % 20) + "</span></li>\r\n";
        // A separator follows every tenth entry (i = 9, 19, ...) and a tag block every odd one.
        if (i % 10 == 9) page += "<li class=\"sep\"><hr></li>\r\n";
        if (i % 2 == 1) page += "<div class=\"tags\"><em>标签</em><i>" + std::to_string(i % 7) + "</i></div>\r\n";
    }
    page += "</ul></div>\r\n<div class=\"footer\">版权所有 &copy; 2024</div></body></html>";
    return page;
}

// About 200 KB: a header, the article body in paragraphs, related links, a footer.
std::string ArticlePage() {
    std::string page = "<html><head><title>文章</title></head><body><div class=\"header\"><h1>标题</h1></div>\r\n"
                       "<div class=\"content\">\r\n";
    int n = 0;
    // Paragraphs hold no </div>, so the content capture spans at least all of them, close to 180
    // KB, which clears the 150 KB check in both item benchmarks.
    while (page.size() < 180 * 1024) {
        page += "<p>　　这是第" + std::to_string(++n) +
                "段正文，记者从有关部门获悉，相关工作正在有序推进，预计年内完成全部任务。"
                "The quick brown fox jumps over the lazy dog.</p>\r\n";
        if (n % 20 == 0) page += "<p><img src=\"/upload/2024/" + std::to_string(n) + ".jpg\" alt=\"图片\"></p>\r\n";
    }
    page += "</div>\r\n<div class=\"related\"><ul>";
    while (page.size() < 200 * 1024) page += "<li><a href=\"/news/x.html\">相关阅读</a></li>";
    page += "</ul></div></body></html>";
    return page;
}

const std::string& List() {
    static const std::string page = ListPage();
    return page;
}
const std::string& Article() {
    static const std::string page = ArticlePage();
    return page;
}

// The same pattern text and options as the rule routines use, matched with plain JIT calls.
struct RawPattern {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    pcre2_match_data* data = nullptr;
    explicit RawPattern(const std::string& pattern) {
        pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
        // Both newline and \R recognize CR, LF and CRLF; the pattern is compiled caseless.
        pcre2_set_newline(cc, PCRE2_NEWLINE_ANYCRLF);
        pcre2_set_bsr(cc, PCRE2_BSR_ANYCRLF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_CASELESS, &error,
                             &offset, cc);
        pcre2_compile_context_free(cc);
        // Aborts when compiling or JIT compiling fails, since Match calls pcre2_jit_match on code
        // without further checks.
        if (!code || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) std::abort();
        context = pcre2_match_context_create(nullptr);
        // A JIT stack of 64 KiB that may grow to 8 MiB, attached to the match context so each
        // Match uses it rather than the library's default.
        stack = pcre2_jit_stack_create(64 * 1024, 8 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign(context, nullptr, stack);
        // Sized from the pattern, so it holds an offset pair for the whole match and one for each
        // capture group.
        data = pcre2_match_data_create_from_pattern(code, nullptr);
    }
    ~RawPattern() {
        pcre2_match_data_free(data);
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
    // PCRE2_NOTEMPTY refuses an empty match, so a loop restarting at the previous match's end
    // always moves forward; the result is above zero on a match and negative when none is found.
    int Match(const std::string& subject, std::size_t offset) {
        return pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset,
                               PCRE2_NOTEMPTY, data, context);
    }
    // Offsets in pairs: [0] and [1] span the whole match, [2] and [3] group 1, [4] and [5] group
    // 2.
    const PCRE2_SIZE* ovector() const { return pcre2_get_ovector_pointer(data); }
};

void BM_List_MatchRule(benchmark::State& state) {
    const std::string& page = List();
    std::size_t entries = 0;
    for (auto _ : state) {
        CaptureMatches result = MatchRule(kListRule, page, true);
        entries = result.size();
        benchmark::DoNotOptimize(result);
    }
    // Only the last iteration's count is checked; any count other than 5,000 marks the benchmark
    // as failed.
    if (entries != 5000) state.SkipWithError("wrong number of entries");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

// Raw matches, with the captures copied out as strings so both sides deliver the same values.
void BM_List_RawJit(benchmark::State& state) {
    const std::string& page = List();
    RawPattern raw(MatchRuleToPattern(kListRule));
    std::size_t entries = 0;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> result;
        std::size_t offset = 0;
        // Each search restarts at the end of the last match, and the loop ends on the first result
        // that is not above zero.
        while (raw.Match(page, offset) > 0) {
            const PCRE2_SIZE* ov = raw.ovector();
            // substr copies each capture into its own string, the work this benchmark adds over
            // match-only.
            result.emplace_back(page.substr(ov[2], ov[3] - ov[2]), page.substr(ov[4], ov[5] - ov[4]));
            offset = ov[1];
        }
        entries = result.size();
        benchmark::DoNotOptimize(result);
    }
    if (entries != 5000) state.SkipWithError("wrong number of entries");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

// Matching alone, nothing delivered: the floor under both of the above.
void BM_List_RawJitMatchOnly(benchmark::State& state) {
    const std::string& page = List();
    RawPattern raw(MatchRuleToPattern(kListRule));
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = 0;
        std::size_t offset = 0;
        while (raw.Match(page, offset) > 0) {
            ++entries;
            offset = raw.ovector()[1];
        }
        benchmark::DoNotOptimize(entries);
    }
    if (entries != 5000) state.SkipWithError("wrong number of entries");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_Item_ExtractItemValue(benchmark::State& state) {
    const std::string& page = Article();
    std::size_t size = 0;
    for (auto _ : state) {
        std::string value = ExtractItemValue(kItemRule, page, false);
        size = value.size();
        benchmark::DoNotOptimize(value);
    }
    if (size < 150 * 1024) state.SkipWithError("content not found");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_Item_RawJit(benchmark::State& state) {
    const std::string& page = Article();
    RawPattern raw(AnchorPattern(RegionRuleToPattern(kItemRule)));
    std::size_t size = 0;
    for (auto _ : state) {
        std::string value;
        // Group 1 is the content region; a failed match leaves value empty and trips the size
        // check.
        if (raw.Match(page, 0) > 0) value = page.substr(raw.ovector()[2], raw.ovector()[3] - raw.ovector()[2]);
        size = value.size();
        benchmark::DoNotOptimize(value);
    }
    if (size < 150 * 1024) state.SkipWithError("content not found");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

BENCHMARK(BM_List_MatchRule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List_RawJit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List_RawJitMatchOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Item_ExtractItemValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Item_RawJit)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's CPU time per iteration (the median when repeated), for the ratios
// printed after the table. CPU time, because other work on the machine inflates wall time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // Only single runs and the median aggregate are kept; mean, standard deviation and
            // other aggregates are skipped.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                seconds_[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const std::string& ours, const std::string& raw) const {
        auto a = seconds_.find(ours), b = seconds_.find(raw);
        // Nothing is printed when either benchmark is absent, e.g. filtered out or failed.
        if (a == seconds_.end() || b == seconds_.end()) return;
        // Both sides scan the same page, so raw time over our time is our throughput over raw:
        // ours 20 ms and raw 10 ms print 0.50.
        std::printf("throughput %s / %s = %.2f\n", ours.c_str(), raw.c_str(), b->second / a->second);
    }

private:
    // Values are in each benchmark's own time unit; each printed pair shares one, milliseconds for
    // the list pairs and microseconds for the item pair.
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Arguments the library does not know end the run with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Calling List() and Article() here builds both pages before any benchmark runs, so no timed
    // loop pays for generating them.
    std::printf("list page %zu bytes, article page %zu bytes\n", List().size(), Article().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_List_MatchRule", "BM_List_RawJit");
    reporter.PrintRatio("BM_List_MatchRule", "BM_List_RawJitMatchOnly");
    reporter.PrintRatio("BM_Item_ExtractItemValue", "BM_Item_RawJit");
    benchmark::Shutdown();
    return 0;
}
