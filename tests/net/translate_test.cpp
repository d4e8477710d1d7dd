// Translation against services in the test process that answer as the real ones do, fail
// once, fail always or answer junk.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/translate.h"
#include "platform/codepage.h"
#include "rules/url_encoding.h"
#include "net_fixture.h"
#include "support/temp_folder.h"

namespace {

using gw::net::kTranslateGoogle;
using gw::net::kTranslateYoudao;
using gw::net::Translate;
using gw::net::TranslateContext;
using gw::net::TranslateNote;
using gw::net::TranslateOutcome;

class TranslateTest : public ::testing::Test, public gwtest::NetFlags {
protected:
    // SetUp sets three attempts per post; the "fails every time" case below relies on this and
    // expects three requests and two retry notes. It also serves both services' paths from one
    // handler, so bodies records the order of requests across services.
    void SetUp() override {
        settings.attempts = 3;
        settings.transruleyd = gw::store::kDefaultTransRuleYd;
        // The handler runs on the server's thread. It takes the mutex before it appends to bodies
        // or spends one of failures_left.
        const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            bodies.push_back(req.path + "?" + req.body);
            // Each failing post uses up one count, so failures_left = 1 gives one HTTP 500 and
            // then the reply on the next post.
            if (failures_left > 0) {
                --failures_left;
                res.status = 500;
                return;
            }
            res.set_content(reply, "text/plain; charset=utf-8");
        };
        http.server().Post("/translate_a/t", answer);
        http.server().Post("/translate", answer);
        http.Start();
    }

    // Run builds a context whose two service addresses both point at the test server and whose
    // note callback appends to notes. It then calls Translate with a zero pause.
    std::string Run(int service, int language, const std::string& text, int codepage = 0,
                    TranslateOutcome* outcome = nullptr) {
        const TranslateContext context{net(), {http.Url(""), http.Url("")},
                                       [this](TranslateNote kind, const std::string& line) {
                                           notes.emplace_back(kind, line);
                                       }};
        return Translate(context, service, language, codepage, text, 0, outcome);
    }
    // Counts only notes of kind Retry, so Cause notes and the three-line reply block do not add to
    // it. Each matching note adds one through the bool-to-size conversion.
    std::size_t Retries() const {
        std::size_t n = 0;
        for (const auto& [kind, line] : notes) n += kind == TranslateNote::Retry;
        return n;
    }

    gwtest::TestHttpServer http;
    std::mutex mutex;
    std::vector<std::string> bodies;
    std::string reply;
    // The number of coming posts, across both services, that get HTTP 500 before reply is served.
    int failures_left = 0;
    std::vector<std::pair<TranslateNote, std::string>> notes;
};

// The reply is junk because only the sent forms matter here. The Google text loses its leading
// blanks and its trailing blank and CRLF, then is form-encoded: "&" becomes %26 and the space
// becomes "+". Language 2 gives Google the en→zh-CN pair, and language 6 gives Youdao ZH_CN2JA.
TEST_F(TranslateTest, SendsEachServiceItsFormFieldsInOrder) {
    reply = "junk";
    Run(kTranslateGoogle, 2, "  a&b 中 \r\n");
    Run(kTranslateYoudao, 6, "中文 x");
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], "/translate_a/t?client=t&langpair=en%7Czh-CN&tl=zh-CN&sl=en&q=a%26b+" +
                             gw::rules::FormEncode("中") + "&hl=zh-CN&ie=UTF-8&oe=UTF-8");
    EXPECT_EQ(bodies[1], "/translate?type=ZH_CN2JA&doctype=text&keyfrom=360se&xmlVersion=1.1&i=" +
                             gw::rules::FormEncode("中文 x"));
}

// name labels the instantiated test. expected is what Translate must return when the service
// answers with reply.
struct ReplyCase {
    const char* name;
    int service;
    const char* reply;
    const char* expected;
};

class TranslateReply : public TranslateTest, public ::testing::WithParamInterface<ReplyCase> {};

// outcome starts as failed, so the test proves Translate sets it to translated. The notes must be
// a header, the raw reply, and a rule of 88 '=' followed by CRLF.
TEST_P(TranslateReply, CutsTheTranslationOut) {
    const ReplyCase& c = GetParam();
    reply = c.reply;
    TranslateOutcome outcome = TranslateOutcome::failed;
    EXPECT_EQ(Run(c.service, 1, "原文", 0, &outcome), c.expected);
    EXPECT_EQ(outcome, TranslateOutcome::translated);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].second, "\r\n>>翻译系统反馈信息:");
    EXPECT_EQ(notes[1].second, reply);
    EXPECT_EQ(notes[2].second, std::string(88, '=') + "\r\n");
}

// The empty prefix and the name generator make each case appear under its own name.
// google_sentences joins the translated part of each sentence entry: "Hello. " + "World" gives
// "Hello. World". google_escapes decodes the JSON escapes. youdao_markup decodes entities and
// removes blanks around markup and around "=".
INSTANTIATE_TEST_SUITE_P(
    , TranslateReply,
    ::testing::Values(
        ReplyCase{"google_sentences", kTranslateGoogle,
                  R"([[["Hello. ","你好。","",""],["World","世界","",""]],,"zh-CN"])", "Hello. World"},
        ReplyCase{"google_escapes", kTranslateGoogle,
                  R"([[["Say \"hi\"\nA \u0026 B\\n / x","说","",""]],,"zh-CN"])", "Say \"hi\"\nA & B\\n /x"},
        ReplyCase{"youdao_plain", kTranslateYoudao, "errorCode=0\r\nresult=Hello world", "Hello world"},
        ReplyCase{"youdao_markup", kTranslateYoudao,
                  "errorCode=0\r\nresult=&lt; b &gt;x&lt; / b &gt; a = b &AMP; &#39;q&#39; &quot;\\\"<<y>>",
                  "<b>x</b> a=b & 'q' \"\"<y>"},
        // Blanks around markup go, the full-width space with them; characters whose last byte
        // is one of the full-width space's stay whole.
        ReplyCase{"youdao_wide", kTranslateYoudao, "errorCode=0 result=退\xE3\x80\x80>\xE3\x80\x80<\xE3\x80\x80p 退>",
                  "退>\xE3\x80\x80<p 退>"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// One failure and then success gives two posts. The retry is logged as a Cause note carrying the
// HTTP status, followed by a Retry note.
TEST_F(TranslateTest, RetriesAFailedPostAndLogsEachRetryWithItsCause) {
    reply = "errorCode=0 result=ok";
    failures_left = 1;
    EXPECT_EQ(Run(kTranslateYoudao, 1, "好"), "ok");
    EXPECT_EQ(bodies.size(), 2u);
    ASSERT_EQ(Retries(), 1u);
    EXPECT_EQ(notes[0], std::make_pair(TranslateNote::Cause, std::string("原因：HTTP 500")));
    EXPECT_EQ(notes[1], std::make_pair(TranslateNote::Retry, std::string("状态：访问翻译系统失败，尝试重新访问")));
}

// Every case must return the text unchanged, blanks included. The outcome tells which of the
// reasons applied. A request count of 0 shows the decision was made before anything was posted.
TEST_F(TranslateTest, KeepsTheTextWhenNothingUsableComesBack) {
    struct Case {
        const char* name;
        int service;
        int language;
        int failures;
        const char* reply;
        std::size_t requests;
        std::size_t retries;
        TranslateOutcome outcome;  // why the text came back unchanged
    };
    const Case cases[] = {
        {"fails every time", kTranslateYoudao, 1, 99, "", 3, 2, TranslateOutcome::failed},
        {"junk from google", kTranslateGoogle, 1, 0, "<html>busy</html>", 1, 0, TranslateOutcome::unusable},
        {"junk from youdao", kTranslateYoudao, 2, 0, "errorCode=50", 1, 0, TranslateOutcome::unusable},
        {"blank translation", kTranslateYoudao, 2, 0, "errorCode=0 result=   ", 1, 0, TranslateOutcome::unusable},
        {"direction youdao lacks", kTranslateYoudao, 3, 0, "errorCode=0 result=x", 0, 0, TranslateOutcome::not_offered},
        {"no translation asked", kTranslateGoogle, 0, 0, "x", 0, 0, TranslateOutcome::not_offered},
        {"unknown service", 2, 1, 0, "x", 0, 0, TranslateOutcome::not_offered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bodies.clear();
        notes.clear();
        reply = c.reply;
        failures_left = c.failures;
        // outcome is preset to translated, so each case proves Translate overwrote it.
        TranslateOutcome outcome = TranslateOutcome::translated;
        EXPECT_EQ(Run(c.service, c.language, " 原文 ", 0, &outcome), " 原文 ");
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(bodies.size(), c.requests);
        EXPECT_EQ(Retries(), c.retries);
    }
}

TEST_F(TranslateTest, ContactsNothingUnconfiguredOrAfterAStop) {
    reply = "errorCode=0 result=x";
    const TranslateContext unconfigured{net(), {}, {}};
    for (const int service : {kTranslateYoudao, kTranslateGoogle}) {
        TranslateOutcome outcome = TranslateOutcome::translated;
        EXPECT_EQ(Translate(unconfigured, service, 1, 0, "原文", 0, &outcome), "原文");
        EXPECT_EQ(outcome, TranslateOutcome::unconfigured) << service;
    }

    // A stop during the pause before the first attempt.
    control.pump = [this] { stop = true; };
    const TranslateContext context{net(), {http.Url(""), http.Url("")}, {}};
    TranslateOutcome outcome = TranslateOutcome::translated;
    EXPECT_EQ(Translate(context, kTranslateYoudao, 1, 0, "原文", 3600, &outcome), "原文");
    EXPECT_EQ(outcome, TranslateOutcome::stopped);
    EXPECT_TRUE(bodies.empty());
}

// proxyget keeps the target site's posts from the proxy; the translation requests still take it.
TEST_F(TranslateTest, GoesThroughTheProxyAlsoWhenItIsKeptForCollecting) {
    // The proxy records each request's method and target. Because the request reaches it as a
    // proxy request, the recorded target is the full address of the translation service.
    gwtest::TestHttpServer proxy;
    std::vector<std::string> targets;
    proxy.server().Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        targets.push_back(req.method + " " + req.target);
        res.set_content("errorCode=0 result=via the proxy", "text/plain; charset=utf-8");
    });
    proxy.Start();
    settings.isproxy = 1;
    settings.proxyURL = "127.0.0.1";
    settings.proxyport = proxy.port();
    for (const bool proxyget : {false, true}) {
        SCOPED_TRACE(proxyget);
        settings.proxyget = proxyget;
        targets.clear();
        EXPECT_EQ(Run(kTranslateYoudao, 1, "好"), "via the proxy");
        EXPECT_EQ(targets, std::vector<std::string>{"POST " + http.Url("/translate")});
    }
    // bodies stays empty, so the translation server itself never received a post directly in
    // either proxyget setting.
    EXPECT_TRUE(bodies.empty());
}

TEST_F(TranslateTest, ReadsBig5PagesAsBig5) {
    reply = "errorCode=0 result=Chinese";
    // "中文" in Big5, as a page read in the GBK family holds it.
    const std::string page_text = gw::platform::ToUtf8("\xA4\xA4\xA4\xE5", "GB18030");
    // Codepages 3 and 4 must both make Translate reread the page text as Big5. Either way, the
    // posted field ends with the form-encoded original two characters.
    for (const int codepage : {3, 4}) {
        bodies.clear();
        EXPECT_EQ(Run(kTranslateYoudao, 1, page_text, codepage), "Chinese");
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_TRUE(bodies[0].ends_with("&i=" + gw::rules::FormEncode("中文"))) << bodies[0];
    }
}

}  // namespace

namespace {

// LoadTranslationServices reads the Google address from the [Translate] section with its trailing
// blank trimmed. A missing file leaves both addresses empty.
TEST(TranslationServices, ComeFromTheIniFile) {
    gwtest::TempFolder folder;
    const auto ini = folder.Write("Gleanwright.ini", "[Translate]\nGoogle = http://127.0.0.1:8081 \n");
    const auto services = gw::net::LoadTranslationServices(ini);
    EXPECT_EQ(services.google, "http://127.0.0.1:8081");
    EXPECT_EQ(services.youdao, "");  // not configured: never contacted
    EXPECT_EQ(gw::net::LoadTranslationServices(folder.path() / "missing.ini").google, "");
}

}  // namespace
