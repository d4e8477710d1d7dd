// Synonym replacement and cleaning of a 200 KB article: a 2,000-line synonym table, a 20-rule
// cleaning group. Prints at the end how our synonym pass compares with the plain one (each table
// line a case-blind replace-all over each piece).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "rules/cleaning.h"
#include "rules/cleaning_presets.h"
#include "rules/synonyms.h"
#include "rules/text.h"

namespace {

using namespace gw::rules;

// Five sentences that Article cycles through; the English one gives the quick=fast table line
// something to match.
const char* const kSentences[] = {
    "记者从有关部门获悉，相关工作正在有序推进，预计年内完成全部任务。",
    "新能源汽车销量同比增长百分之三十，电脑和手机的出口也保持增长。",
    "The quick brown fox jumps over the lazy dog near the river bank.",
    "城市更新行动中，老旧小区改造提速，居民生活环境明显改善。",
    "专家表示，今年的经济形势总体平稳，消费市场逐步回暖。",
};

// About 200 KB of paragraphs, with a picture, a script and a link now and then.
std::string Article() {
    // Adds whole paragraphs until the text reaches 200 KB, so it ends a little past that mark;
    // paragraph n joins sentences n % 5 and (n + 2) % 5, e.g. paragraph 1 takes sentences 1 and 3.
    std::string text;
    for (int n = 1; text.size() < 200 * 1024; ++n) {
        text += "<p>　　" + std::string(kSentences[n % 5]) + std::string(kSentences[(n + 2) % 5]) + "</p>\r\n";
        // A picture with an onload attribute follows every 15th paragraph, a script every 40th and
        // an ad block every 25th; paragraph 600 gets all three.
        if (n % 15 == 0) text += "<p><img src=\"/upload/" + std::to_string(n) + ".jpg\" onload=\"x()\"></p>\r\n";
        if (n % 40 == 0) text += "<script type=\"text/javascript\">show(" + std::to_string(n) + ");</script>\r\n";
        if (n % 25 == 0) text += "<div class=\"ad\"><a href=\"/ad/" + std::to_string(n) + "\">广告</a></div>\r\n";
    }
    return text;
}

// 2,000 entries: words of two to four characters, some of them in the article, some with
// several replacements, a few English.
std::string SynonymTable() {
    const std::string pool = "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严";
    std::vector<std::string> characters;
    // Three bytes per piece, since each pool character takes three bytes in UTF-8; the bound stops
    // before any incomplete tail.
    for (std::size_t i = 0; i + 3 <= pool.size(); i += 3) characters.push_back(pool.substr(i, 3));
    // Four fixed lines whose words all occur in the article: 电脑 with two replacements, 有关部门, the
    // English quick, and 广告 with an empty replacement.
    std::string table = "电脑=计算机=微机\r\n有关部门=相关部门\r\nquick=fast\r\n广告=\r\n";
    unsigned state = 12345;
    // A fixed-seed linear congruential step, so every run builds the same table; the comma
    // operator advances state, then yields its upper bits modulo 1000003.
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) % 1000003u; };
    for (int line = 4; line < 2000; ++line) {
        std::string word;
        for (unsigned n = 2 + next() % 3; n > 0; --n) word += characters[next() % characters.size()];
        table += word + "=" + characters[next() % characters.size()] + characters[next() % characters.size()];
        // Every seventh line (7, 14, ...) gets a second replacement, so the random choice among
        // replacements is exercised.
        if (line % 7 == 0) table += "=" + characters[next() % characters.size()];
        table += "\r\n";
    }
    return table;
}

std::vector<CleaningRule> CleaningGroup() {
    std::vector<CleaningRule> group;
    // Every find of the last preset group becomes a deletion rule.
    for (std::string_view find : std::span(kCleaningPresets).back().finds) group.push_back({std::string(find), ""});
    group.push_back({"<img<%var%>>", ""});
    // The same <%itemdata1%> appears in the find and in the replacement; sentence 0 of the article
    // supplies matches for this rule.
    group.push_back({"记者从<%itemdata1%>获悉", "据<%itemdata1%>消息"});
    group.push_back({"<p><%blank%>", "<p>"});
    group.push_back({"<%p=3%>", "<%r=（来源：本站）,（本站讯）%>"});
    return group;
}

const std::string& TheArticle() {
    static const std::string text = Article();
    return text;
}
const std::string& TheTable() {
    static const std::string table = SynonymTable();
    return table;
}

// The synonym pass read plainly: every table line a case-blind replace-all over each piece.
std::string PlainSynonyms(const std::string& text, const std::string& table, RandomEngine& random) {
    std::vector<std::string> lines;
    // Dropping every CR first lets the CRLF table split on LF alone.
    SplitByText(ReplaceAllText(table, "\r", ""), "\n", lines);
    std::string out;
    for (std::string piece : SplitIntoChunks(text, 5000)) {
        for (const std::string& line : lines) {
            // Lines with no '=' or with nothing before it have no word to find and are skipped.
            if (line.find('=') == std::string::npos || line.find('=') == 0) continue;
            std::vector<std::string> parts;
            SplitByText(line, "=", parts);
            // A line a=b=c splits into three parts and takes parts[1 + random() % 2], b or c; with
            // one part left after the split the word is replaced with nothing.
            const std::string& with = parts.size() == 1 ? std::string() : parts[1 + random() % (parts.size() - 1)];
            // Each table line is a separate full pass over the piece, so the work grows with lines
            // times piece length.
            piece = ReplaceAllTextNoCase(piece, parts[0], with);
        }
        out += piece;
    }
    return out;
}

std::map<std::string, double> g_seconds;

void CountBytes(benchmark::State& state) {
    // Each iteration counts the whole article, so the reported throughput is article bytes per
    // second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheArticle().size()));
}

void BM_Synonyms(benchmark::State& state) {
    RandomEngine random(1);
    for (auto _ : state) benchmark::DoNotOptimize(ReplaceSynonyms(TheArticle(), TheTable(), random));
    CountBytes(state);
}
BENCHMARK(BM_Synonyms)->Unit(benchmark::kMillisecond);

void BM_SynonymsPlain(benchmark::State& state) {
    RandomEngine random(1);
    for (auto _ : state) benchmark::DoNotOptimize(PlainSynonyms(TheArticle(), TheTable(), random));
    CountBytes(state);
}
BENCHMARK(BM_SynonymsPlain)->Unit(benchmark::kMillisecond);

void BM_Shuffle(benchmark::State& state) {
    RandomEngine random(1);
    for (auto _ : state) benchmark::DoNotOptimize(ShuffleParagraphs(TheArticle(), 10, random));
    CountBytes(state);
}
BENCHMARK(BM_Shuffle)->Unit(benchmark::kMillisecond);

void BM_CleaningGroup(benchmark::State& state) {
    const std::vector<CleaningRule> group = CleaningGroup();
    RandomEngine random(1);
    CleaningContext context;
    for (auto _ : state) benchmark::DoNotOptimize(ApplyCleaningGroup(group, TheArticle(), context, random));
    CountBytes(state);
}
BENCHMARK(BM_CleaningGroup)->Unit(benchmark::kMillisecond);

void BM_RandomInsert(benchmark::State& state) {
    RandomEngine random(1);
    for (auto _ : state) benchmark::DoNotOptimize(ApplyReplaceRule(TheArticle(), "<%p=200%>", "<b>ad</b>", random));
    CountBytes(state);
}
BENCHMARK(BM_RandomInsert)->Unit(benchmark::kMillisecond);

// Seconds per run of each benchmark, kept for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // All benchmarks here report in milliseconds, so dividing the adjusted real time by 1e3
        // gives seconds; a later run of the same name overwrites the earlier one.
        for (const Run& run : runs) g_seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("article %zu bytes, table %zu bytes (2000 lines), cleaning group %zu rules\n", TheArticle().size(),
                TheTable().size(), CleaningGroup().size());
    // The ratio is printed only when both synonym benchmarks ran, e.g. not under a filter that
    // selects one, and ours took measurable time.
    if (g_seconds.count("BM_Synonyms") && g_seconds.count("BM_SynonymsPlain") && g_seconds["BM_Synonyms"] > 0)
        std::printf("synonyms: plain/ours = %.1f\n", g_seconds["BM_SynonymsPlain"] / g_seconds["BM_Synonyms"]);
    benchmark::Shutdown();
    return 0;
}
