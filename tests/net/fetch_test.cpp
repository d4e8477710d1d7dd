// Pages, posts and the mixed mode against a server in the test process.

#include <atomic>

#include "net/fetch.h"
#include "net/hijack.h"
#include "net/page_text.h"
#include "rules/url_encoding.h"
#include "net_fixture.h"
#include "support/gzip.h"

namespace {

using gw::net::FetchDecodedPage;
using gw::net::FetchPage;
using gw::net::FetchPageMixed;
using gw::net::PostForm;
using gw::net::RequestSwitches;
using gwtest::HasLine;

using gwtest::Gzip;

class FetchTest : public ::testing::Test, public gwtest::NetFlags {
protected:
    void SetUp() override {
        auto& s = http.server();
        s.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("arrived", "text/html");
            } else {
                res.set_redirect(http.Url("/hop/" + std::to_string(left - 1)));
            }
        });
        const auto status = [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            if (req.matches[2] == "body") res.set_content("error page", "text/html");
        };
        s.Get(R"(/status/(\d+)-(body|empty))", status);
        s.Post(R"(/status/(\d+)-(body|empty))", status);
        s.Get("/to-404", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(http.Url("/status/404-body"));
        });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        s.Get("/to", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(req.get_param_value("u"));
        });
        // Bodies crafted here go out as application/octet-stream, which the server never
        // compresses on its own.
        s.Get("/gz", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "GZIP");
            res.set_content(Gzip("<p>zipped</p>"), "application/octet-stream");
        });
        s.Get("/gz-broken", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(std::string("\x1F\x8Bno stream\0here\xC2\xA0", 18), "application/octet-stream");
        });
        s.Get("/gz-unlabelled", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Gzip("<p>zipped</p>"), "application/octet-stream");
        });
        s.Get("/hijacked", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><SCRIPT src=x>\r\nAD</script></html>", "text/html");
        });
        s.Post("/only-get", [](const httplib::Request&, httplib::Response& res) {
            res.status = 405;
            res.set_content("no posts here", "text/html");
        });
        s.Get("/only-get", [](const httplib::Request& req, httplib::Response& res) { gwtest::Echo(req, res); });
        s.Post("/post-then-page", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(http.Url("/echo"), 302);
        });
        s.Get("/flaky", [this](const httplib::Request&, httplib::Response& res) {
            if (++flaky_calls <= flaky_failures) {
                res.status = 503;
            } else {
                res.set_content(std::string("<meta content=\"text/html; charset=gb2312\">\xD6\xD0\xCE\xC4"), "text/html");
            }
        });
        s.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            gwtest::Echo(req, res);
        });
        s.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            gwtest::Echo(req, res);
        });
        http.Start();
    }

    gwtest::TestHttpServer http;
    std::atomic<int> hits{0};
    std::atomic<int> flaky_calls{0};
    int flaky_failures = 0;
};

TEST_F(FetchTest, HeadersFollowTheSettingsAndTheRuleSwitches) {
    settings.userAgent = "Agent/1.0";
    settings.acceptlan = "zh-cn";
    struct Case {
        RequestSwitches switches;
        std::string cookie;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {{}, "a=1; b=2",
         {"user-agent: Agent/1.0", "accept-language: zh-cn", "cookie: a=1; b=2", "pragma: no-cache",
          "accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"},
         {"connection: Keep-Alive"}},
        {{.cachecontrol = true}, "", {}, {"pragma: no-cache"}},
        // The server compresses its echo when gzip is offered; the body arrives decoded.
        {{.Compresspage = true}, "", {"accept-encoding: gzip"}, {}},
    };
    for (const auto& c : cases) {
        std::string address = http.Url("/echo"), body;
        ASSERT_TRUE(FetchPage(net(), address, "", c.cookie, c.switches, body));
        for (const auto& line : c.present) EXPECT_TRUE(HasLine(body, line)) << line << "\n" << body;
        for (const auto& line : c.absent) EXPECT_FALSE(HasLine(body, line)) << line << "\n" << body;
        if (!c.switches.Compresspage) {
            EXPECT_EQ(body.find("accept-encoding"), std::string::npos) << body;
        }
        if (c.cookie.empty()) {
            EXPECT_EQ(body.find("cookie:"), std::string::npos) << body;
        }
    }
}

TEST_F(FetchTest, EmptySettingsLeaveTheirHeadersOut) {
    std::string address = http.Url("/echo"), body;
    ASSERT_TRUE(FetchPage(net(), address, "", "", {}, body));
    EXPECT_EQ(body.find("user-agent:"), std::string::npos) << body;
    EXPECT_EQ(body.find("accept-language:"), std::string::npos) << body;
}

TEST_F(FetchTest, HeaderValuesCannotInjectHeaders) {
    settings.userAgent = "Agent\r\nX-Injected: 1";
    settings.acceptlan = "zh\nX-Injected: 2";
    std::string cookie = "c=1\r\nX-Injected: 4";
    cookie += '\0';
    cookie += 'x';
    std::string address = http.Url("/echo"), body;
    ASSERT_TRUE(FetchPage(net(), address, "/r\r\nX-Injected: 3", cookie, {}, body));
    EXPECT_EQ(body.find("x-injected"), std::string::npos) << body;
    EXPECT_TRUE(HasLine(body, "user-agent: AgentX-Injected: 1")) << body;
    EXPECT_TRUE(HasLine(body, "cookie: c=1X-Injected: 4x")) << body;
}

TEST_F(FetchTest, ReferrerIsResolvedAgainstTheAddress) {
    const std::string page = http.Url("/p/q.html?i=1");
    struct Case {
        std::string referrer, sent;
    } cases[] = {
        {"/a/b.html", http.Url("/a/b.html")},
        {"c.html", http.Url("/p/c.html")},
        {"", page},
        {"http://elsewhere.test/x.html", "http://elsewhere.test/x.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gw::net::ResolveReferrer(page, c.referrer), c.sent) << c.referrer;
        std::string address = page, body;
        ASSERT_TRUE(FetchPage(net(), address, c.referrer, "", {}, body));
        EXPECT_TRUE(HasLine(body, "referer: " + c.sent)) << body;
    }
}

TEST_F(FetchTest, AddressEncodingIsTheRulesChoice) {
    std::string address = http.Url("/搜索 页?kw=中文"), body;
    ASSERT_TRUE(FetchPage(net(), address, "", "", {.isurlencode = true}, body));
    EXPECT_TRUE(body.starts_with("GET /%E6%90%9C%E7%B4%A2%20%E9%A1%B5?kw=%D6%D0%CE%C4\n")) << body;
    EXPECT_EQ(address, http.Url("/%E6%90%9C%E7%B4%A2%20%E9%A1%B5?kw=%D6%D0%CE%C4"));

    // Unencoded, the characters go as GBK bytes and the address comes back as it was written.
    address = http.Url("/页?kw=中 文");
    ASSERT_TRUE(FetchPage(net(), address, "", "", {}, body));
    EXPECT_TRUE(HasLine(body, "path: /\xD2\xB3")) << body;
    EXPECT_NE(body.find("?kw=\xD6\xD0%20\xCE\xC4\n"), std::string::npos) << body;
    EXPECT_EQ(address, http.Url("/页?kw=中 文"));
}

TEST_F(FetchTest, StatusAndBodyDecideTheResult) {
    struct Case {
        std::string path;
        bool ok;
        std::string body;
        std::string final_path;  // empty: the address stays as it was
    } cases[] = {
        {"/status/404-body", true, "error page", "/status/404-body"},
        {"/status/500-body", true, "error page", "/status/500-body"},
        {"/status/404-empty", false, "", ""},
        {"/status/500-empty", false, "", ""},
        // 401 is no error to the client: an empty answer still counts.
        {"/status/401-empty", true, "", "/status/401-empty"},
        {"/status/204-empty", true, "", "/status/204-empty"},
        {"/to-404", true, "error page", "/status/404-body"},
    };
    for (const auto& c : cases) {
        const std::string start = http.Url(c.path);
        std::string address = start, body;
        int status = 0;
        EXPECT_EQ(FetchPage(net(), address, "", "", {}, body, &status), c.ok) << c.path;
        EXPECT_EQ(body, c.body) << c.path;
        EXPECT_EQ(address, c.final_path.empty() ? start : http.Url(c.final_path)) << c.path;
        EXPECT_EQ(status, std::stoi(c.path == "/to-404" ? "404" : c.path.substr(8, 3))) << c.path;
    }
}

TEST_F(FetchTest, AtMostFifteenRedirectionsInARow) {
    std::string address = http.Url("/hop/15"), body;
    ASSERT_TRUE(FetchPage(net(), address, "", "", {}, body));
    EXPECT_EQ(body, "arrived");
    EXPECT_EQ(address, http.Url("/hop/0"));

    address = http.Url("/hop/16");
    int status = 0;
    EXPECT_FALSE(FetchPage(net(), address, "", "", {}, body, &status));
    EXPECT_EQ(status, 302);
    EXPECT_EQ(address, http.Url("/hop/16"));
}

TEST_F(FetchTest, RedirectionsLeadOnlyToWebAddresses) {
    std::string address = http.Url("/to-file"), body;
    EXPECT_FALSE(FetchPage(net(), address, "", "", {}, body));
    EXPECT_EQ(body, "");
}

TEST_F(FetchTest, RuleCookiesStayWithTheirSite) {
    const std::string port = std::to_string(http.port());
    for (const char* host : {"www.site-a.test", "site-a.test", "site-b.test"})
        control.pinned_hosts.push_back(std::string(host) + ":" + port + ":127.0.0.1");
    const auto on = [&](const std::string& host, const std::string& path) {
        return "http://" + host + ":" + port + path;
    };
    struct Case {
        std::string target;
        bool cookie;
    } cases[] = {
        {on("site-a.test", "/echo"), true},
        {on("www.site-a.test", "/echo"), true},
        {on("site-b.test", "/echo"), false},
        // Back on the first site after a detour.
        {on("site-b.test", "/to?u=" + gw::rules::FormEncode(on("site-a.test", "/echo"))), true},
    };
    for (const auto& c : cases) {
        std::string address = on("www.site-a.test", "/to?u=" + gw::rules::FormEncode(c.target)), body;
        ASSERT_TRUE(FetchPage(net(), address, "", "sid=42", {}, body)) << c.target;
        EXPECT_EQ(HasLine(body, "cookie: sid=42"), c.cookie) << c.target << "\n" << body;
    }
}

TEST_F(FetchTest, GzipIsDecodedOnlyWhenLabelledAndWhole) {
    struct Case {
        std::string path;
        std::string body;
    } cases[] = {
        {"/gz", "<p>zipped</p>"},
        // A broken stream stays as it came, less its NUL bytes; the no-break space is left for
        // the decoding of the text.
        {"/gz-broken", std::string("\x1F\x8Bno streamhere\xC2\xA0")},
        {"/gz-unlabelled", [] {
             std::string zipped = Gzip("<p>zipped</p>");
             std::erase(zipped, '\0');
             return zipped;
         }()},
    };
    for (const auto& c : cases) {
        std::string address = http.Url(c.path), body;
        ASSERT_TRUE(FetchPage(net(), address, "", "", {.Compresspage = true}, body)) << c.path;
        EXPECT_EQ(body, c.body) << c.path;
    }
}

TEST_F(FetchTest, PostFormSendsTheFormAndGivesTheStatus) {
    std::string body;
    int status = 0;
    ASSERT_TRUE(PostForm(net(), http.Url("/publish.php"), "", "u=me", {.Compresspage = true}, true,
                         "title=a\r\ncontent=b", body, status));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(body.starts_with("POST /publish.php\n")) << body;
    EXPECT_TRUE(HasLine(body, "body: title=a&content=b")) << body;
    EXPECT_TRUE(HasLine(body, "accept: text/html, application/xhtml+xml, */*")) << body;
    EXPECT_TRUE(HasLine(body, "content-type: application/x-www-form-urlencoded")) << body;
    EXPECT_TRUE(HasLine(body, "cookie: u=me")) << body;
    EXPECT_EQ(body.find("accept-encoding"), std::string::npos) << body;

    ASSERT_TRUE(PostForm(net(), http.Url("/post-then-page"), "", "", {}, true, "a=1", body, status));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(body.starts_with("GET /echo\n")) << body;

    EXPECT_FALSE(PostForm(net(), http.Url("/status/500-empty"), "", "", {}, true, "a=1", body, status));
    EXPECT_EQ(status, 500);

    const int before = hits;
    EXPECT_FALSE(PostForm(net(), http.Url("/publish.php"), "", "", {}, true, "", body, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(hits, before);
}

TEST_F(FetchTest, MixedModePostsTheQueryAndFallsBackToGet) {
    std::string address = http.Url("/s.php?k=a b&n=1"), body;
    ASSERT_TRUE(FetchPageMixed(net(), address, "", "", {}, "", body));
    EXPECT_TRUE(body.starts_with("POST /s.php?k=a%20b&n=1\n")) << body;
    EXPECT_TRUE(HasLine(body, "body: k=a+b&n=1&")) << body;
    EXPECT_EQ(address, http.Url("/s.php?k=a b&n=1"));

    address = http.Url("/only-get?x=1");
    ASSERT_TRUE(FetchPageMixed(net(), address, "", "", {}, "", body));
    EXPECT_TRUE(body.starts_with("GET /only-get?x=1\n")) << body;

    address = http.Url("/hop/2");
    ASSERT_TRUE(FetchPageMixed(net(), address, "", "", {}, "", body));
    EXPECT_EQ(body, "arrived");
    EXPECT_EQ(address, http.Url("/hop/0"));
}

TEST_F(FetchTest, FetchDecodedPageRetriesAndDecodes) {
    settings.attempts = 2;  // trymax 1: three calls in all
    stop = true;            // cleared by the call
    flaky_failures = 2;
    EXPECT_EQ(FetchDecodedPage(net(), http.Url("/flaky"), gw::net::kCharsetDetect),
              "<meta content=\"text/html; charset=gb2312\">中文");
    EXPECT_EQ(flaky_calls, 3);

    flaky_calls = 0;
    flaky_failures = 3;
    EXPECT_EQ(FetchDecodedPage(net(), http.Url("/flaky"), gw::net::kCharsetDetect), "");
    EXPECT_EQ(flaky_calls, 3);
}

TEST_F(FetchTest, HijackedPagesAreRecognised) {
    std::string address = http.Url("/hijacked"), body;
    ASSERT_TRUE(FetchPage(net(), address, "", "", {}, body));
    struct Case {
        std::string signature;
        bool hijacked;
    } cases[] = {{"<script src=x>\r\nad", true}, {"<script src=x>\nad", false}, {"", false}};
    for (const auto& c : cases) {
        settings.Trojancode = c.signature;
        EXPECT_EQ(gw::net::IsHijacked(settings, body), c.hijacked) << c.signature;
    }
}

}  // namespace
