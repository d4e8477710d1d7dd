/*
 * Sends text to the Google or Youdao translation form and extracts the translation from the reply.
 * Translate maps the language number to a Google pair or a Youdao type and converts Big5 input to
 * UTF-8. The service function then builds the form, posts it through RequestTranslation with
 * retries and pauses, and pulls the translated pieces out with regular expressions before cleaning
 * leftover escapes or markup. The outcome starts at the broadest failure and is narrowed as each
 * stage passes. When nothing usable comes back, Translate returns the original text.
 */
#include "net/translate.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>
#include <thread>

#include "platform/codepage.h"
#include "rules/code_pages.h"
#include "rules/entities.h"
#include "rules/match.h"
#include "rules/pattern.h"
#include "rules/replace.h"
#include "rules/text.h"
#include "rules/url_encoding.h"
#include "store/ini_file.h"

namespace gw::net {
namespace {

constexpr const char* kGooglePath = "/translate_a/t";
constexpr const char* kYoudaoPath = "/translate";

struct GooglePair {
    std::string_view name, langpair, sl, tl;
};
// Each name is the key GooglePairName gives, and langpair, sl and tl go into the form as they
// stand. zh2ja and ja2zh use zh-CN as the Chinese side.
constexpr std::array<GooglePair, 7> kGooglePairs{{
    {"zh2en", "zh|en", "zh", "en"},
    {"en2zhcn", "en|zh-CN", "en", "zh-CN"},
    {"en2zhtw", "en|zh-TW", "en", "zh-TW"},
    {"zh2zhcn", "zh|zh-CN", "zh", "zh-CN"},
    {"zh2zhtw", "zh|zh-TW", "zh", "zh-TW"},
    {"zh2ja", "zh-CN|ja", "zh-CN", "ja"},
    {"ja2zh", "ja|zh-CN", "ja", "zh-CN"},
}};

void Note(const TranslateContext& context, TranslateNote kind, const std::string& text) {
    if (context.note) context.note(kind, text);
}

void Pump(const TranslateContext& context) {
    if (context.net.control.pump) context.net.control.pump();
}

// The pause before an attempt, keeping the front end alive; a stop ends it.
void PauseBeforeAttempt(const TranslateContext& context, int delay_seconds) {
    // With no delay the front end is still pumped once, so every attempt keeps it responsive.
    if (delay_seconds <= 0) {
        Pump(context);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(delay_seconds);
    while (!IsSet(context.net.control.stop) && std::chrono::steady_clock::now() < end) {
        Pump(context);
        // Short sleeps mean a stop is seen within one sleep plus one pump, not after the full
        // delay.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SetOutcome(TranslateOutcome* outcome, TranslateOutcome value) {
    if (outcome) *outcome = value;
}

// No translation, for the reason given.
std::string Untranslated(TranslateOutcome* outcome, TranslateOutcome why) {
    SetOutcome(outcome, why);
    return {};
}

// Posts the form (lines joined by CR LF) until it goes through or the attempts are spent, and
// gives the reply as trimmed text; empty when a stop came first or nothing came back (outcome
// says which).
std::string RequestTranslation(const TranslateContext& context, const std::string& address, const std::string& form,
                               int delay_seconds, TranslateOutcome* outcome) {
    // There is at least one attempt, even when attempts is zero or negative.
    const int attempts = std::max(1, context.net.settings.attempts);
    std::string body;
    SetOutcome(outcome, TranslateOutcome::failed);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (IsSet(context.net.control.stop)) return Untranslated(outcome, TranslateOutcome::stopped);
        PauseBeforeAttempt(context, delay_seconds);
        if (IsSet(context.net.control.stop)) return Untranslated(outcome, TranslateOutcome::stopped);
        int status = 0;
        std::string cause;
        // The proxy always applies here: proxyget keeps only the target site's posts from it.
        if (PostForm(context.net, address, "", "", RequestSwitches{}, true, form, body, status, &cause)) break;
        if (!cause.empty()) Note(context, TranslateNote::Cause, "原因：" + cause);
        if (attempt < attempts) Note(context, TranslateNote::Retry, "状态：访问翻译系统失败，尝试重新访问");
    }
    // When the lenient UTF-8 reading trims to nothing, the same bytes are read again as GB18030.
    std::string reply = rules::TrimBlanks(platform::LenientUtf8(body));
    if (reply.empty()) reply = rules::TrimBlanks(platform::ToUtf8(body, "GB18030"));
    // An empty reply after a stop reports stopped; otherwise the outcome stays failed.
    if (reply.empty() && IsSet(context.net.control.stop)) return Untranslated(outcome, TranslateOutcome::stopped);
    if (reply.empty()) return {};
    // From here an answer exists, so the outcome is unusable until a service function finds a
    // translation in it.
    SetOutcome(outcome, TranslateOutcome::unusable);
    Note(context, TranslateNote::Reply, "\r\n>>翻译系统反馈信息:");
    Note(context, TranslateNote::Reply, reply);
    // The reply is logged between a header and an 88-character rule, with one note call each.
    Note(context, TranslateNote::Reply, std::string(88, '=') + "\r\n");
    return reply;
}

std::string ReplaceEvery(const std::string& text, std::string_view pattern, std::string_view replacement) {
    return rules::RegexReplace(text, pattern, replacement, false, true);
}

// Blanks around the markup the service put in. Pattern text is matched bytewise, so the
// full-width space is an alternative of its own, never a member of a class.
constexpr const char* kBlanks = "(?:\\s|\xE3\x80\x80)*";

std::string CleanYoudao(std::string text) {
    const std::string blanks = kBlanks;
    // Order matters here. &amp; is decoded first, so &amp;lt; becomes &lt; and a later step turns
    // that into <.
    text = ReplaceEvery(text, "&amp;", "&");
    text = ReplaceEvery(text, "&#39;", "'");
    text = ReplaceEvery(text, "<" + blanks, "<");
    text = ReplaceEvery(text, blanks + ">", ">");
    text = ReplaceEvery(text, "&lt;" + blanks, "<");
    text = ReplaceEvery(text, blanks + "&gt;", ">");
    text = ReplaceEvery(text, "&quot;", "\"");
    // Blanks around slashes and equals signs are dropped, so < a href = x / > ends up as <a
    // href=x/>.
    text = ReplaceEvery(text, blanks + "/" + blanks, "/");
    text = ReplaceEvery(text, blanks + "=" + blanks, "=");
    // Escaped quotes and doubled angle brackets left in the reply collapse to single characters.
    text = rules::ReplaceAllTextNoCase(text, "\\\"", "\"");
    text = rules::ReplaceAllTextNoCase(text, ">>", ">");
    return rules::ReplaceAllTextNoCase(text, "<<", "<");
}

std::string CleanGoogle(std::string text) {
    text = rules::DecodeBackslashU(text);
    text = ReplaceEvery(text, R"((?<!\\)\\n)", "\n");
    text = ReplaceEvery(text, R"((?<!\\)\\r)", "\r");
    text = ReplaceEvery(text, R"((?<!\\)\\t)", "\t");
    text = rules::ReplaceAllText(text, "\\\"", "\"");
    text = rules::ReplaceAllText(text, "\\\\", "\\");
    return rules::ReplaceAllText(text, "/ ", "/");
}

}  // namespace

std::string GooglePairName(int language) {
    static constexpr std::array<std::string_view, 8> kNames{"", "zh2en", "en2zhcn", "en2zhtw",
                                                            "zh2zhcn", "zh2zhtw", "zh2ja", "ja2zh"};
    // Index 0 is empty so the TransLang value indexes the table directly: 1 gives zh2en, while 0,
    // 8 and above give empty.
    return language >= 1 && language <= 7 ? std::string(kNames[language]) : std::string();
}

std::string YoudaoType(int language) {
    // Languages 3 to 5 have no Youdao type, nor do values below 1 or above 11, so Translate never
    // reaches TranslateYoudao for them.
    switch (language) {
        case 1: return "ZH_CN2EN";
        case 2: return "EN2ZH_CN";
        case 6: return "ZH_CN2JA";
        case 7: return "JA2ZH_CN";
        case 8: return "ZH_CN2KR";
        case 9: return "KR2ZH_CN";
        case 10: return "ZH_CN2FR";
        case 11: return "FR2ZH_CN";
        default: return {};
    }
}

std::string TranslateGoogle(const TranslateContext& context, const std::string& pair, const std::string& text,
                            int delay_seconds, TranslateOutcome* outcome) {
    const auto it = std::find_if(kGooglePairs.begin(), kGooglePairs.end(),
                                 [&](const GooglePair& p) { return p.name == pair; });
    // An unknown pair is not_offered even before the address is checked.
    if (it == kGooglePairs.end()) return Untranslated(outcome, TranslateOutcome::not_offered);
    if (context.services.google.empty()) return Untranslated(outcome, TranslateOutcome::unconfigured);
    // Form fields are lines separated by CR LF, each value form-encoded; hl, ie and oe are fixed.
    const std::string form = "client=t\r\nlangpair=" + rules::FormEncode(it->langpair) +
                             "\r\ntl=" + rules::FormEncode(it->tl) + "\r\nsl=" + rules::FormEncode(it->sl) +
                             "\r\nq=" + rules::FormEncode(text) + "\r\nhl=zh-CN\r\nie=UTF-8\r\noe=UTF-8";
    const std::string reply =
        RequestTranslation(context, context.services.google + kGooglePath, form, delay_seconds, outcome);
    if (reply.empty()) return {};
    // With a reply beginning [[["Hi","Salut"]], the first capture is ["Hi","Salut and the join
    // below yields Hi. Several sentences are joined with nothing between them.
    const std::string sentences = rules::RegexFirstCapture(R"re(\[\[([\s\S]*?)"\]\],)re", reply, true);
    if (sentences.empty()) return {};
    const std::string found = CleanGoogle(rules::RegexJoinCaptures(R"re(\["([\s\S]*?)",")re", sentences, "", true));
    // A result of blanks alone leaves the outcome unusable but is still returned; Translate then
    // falls back to the original.
    if (!rules::TrimBlanks(found).empty()) SetOutcome(outcome, TranslateOutcome::translated);
    return found;
}

std::string TranslateYoudao(const TranslateContext& context, const std::string& type, const std::string& text,
                            int delay_seconds, TranslateOutcome* outcome) {
    if (type.empty()) return Untranslated(outcome, TranslateOutcome::not_offered);
    if (context.services.youdao.empty()) return Untranslated(outcome, TranslateOutcome::unconfigured);
    const std::string form = "type=" + rules::FormEncode(type) + "\r\ndoctype=text\r\nkeyfrom=360se\r\nxmlVersion=1.1" +
                             "\r\ni=" + rules::FormEncode(text);
    const std::string reply =
        RequestTranslation(context, context.services.youdao + kYoudaoPath, form, delay_seconds, outcome);
    if (reply.empty()) return {};
    // An empty transruleyd falls back to the built-in rule. The rule is turned into a pattern, and
    // all of its captures are joined.
    const std::string& rule = context.net.settings.transruleyd.empty() ? std::string(store::kDefaultTransRuleYd)
                                                                       : context.net.settings.transruleyd;
    const std::string found = rules::RegexJoinCaptures(rules::RegionRuleToPattern(rule), reply, "", true);
    if (found.empty()) return {};
    std::string cleaned = CleanYoudao(found);
    if (!rules::TrimBlanks(cleaned).empty()) SetOutcome(outcome, TranslateOutcome::translated);
    return cleaned;
}

std::string Translate(const TranslateContext& context, int service, int language, int codepage,
                      const std::string& text, int delay_seconds, TranslateOutcome* outcome) {
    SetOutcome(outcome, TranslateOutcome::not_offered);
    std::string source = rules::TrimBlanks(text);
    // Both Big5 settings convert the trimmed text from CP950 before it is sent.
    if (codepage == rules::kCodePageBig5ToGb || codepage == rules::kCodePageBig5ToUtf8)
        source = rules::CodePageToUtf8(source, "CP950");
    std::string result;
    if (service == kTranslateGoogle) {
        const std::string pair = GooglePairName(language);
        if (!pair.empty()) result = TranslateGoogle(context, pair, source, delay_seconds, outcome);
    } else if (service == kTranslateYoudao) {
        const std::string type = YoudaoType(language);
        if (!type.empty()) result = TranslateYoudao(context, type, source, delay_seconds, outcome);
    }
    // A value without a translation is published as collected rather than emptied.
    if (rules::TrimBlanks(result).empty()) return text;
    return result;
}

TranslationServices LoadTranslationServices(const std::filesystem::path& ini) {
    // Both addresses are trimmed, so a key holding only blanks counts as unset.
    return {rules::TrimBlanks(store::IniReadString(ini, "translate", "google", "")),
            rules::TrimBlanks(store::IniReadString(ini, "translate", "youdao", ""))};
}

}  // namespace gw::net
