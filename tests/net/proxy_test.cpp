// Proxies: the choice from Settings, and real exchanges through an HTTP proxy with Basic
// authentication (tinyproxy) and a SOCKS5 proxy with user and password (microsocks).
#include <fstream>

#include "net/proxy.h"
#include "net_fixture.h"
#include "support/peer_process.h"
#include "support/temp_folder.h"

namespace {

using gw::net::ConfigureProxy;
using gw::net::FetchPage;
using gw::net::ProxyKind;
using gw::net::ProxySpec;
using gwtest::HasLine;

// ConfigureProxy sets a ProxySpec from the settings: isproxy 0 or a false use_proxy gives None, 1
// gives Http, and 2 or 3 give Socks5.
TEST(ConfigureProxy, FollowsTheSettings) {
    struct Case {
        int isproxy;
        std::string user;
        bool use_proxy;
        ProxyKind kind;
        std::string expected_user;
    } cases[] = {
        {0, "u", true, ProxyKind::None, ""},
        {1, "u", false, ProxyKind::None, ""},
        {1, "u", true, ProxyKind::Http, "u"},
        {1, "  ", true, ProxyKind::Http, ""},
        {2, "u", true, ProxyKind::Socks5, "u"},
        {3, "", true, ProxyKind::Socks5, ""},
        {2, "u", false, ProxyKind::None, ""},
    };
    for (const auto& c : cases) {
        gw::store::Settings settings;
        settings.isproxy = c.isproxy;
        settings.proxyURL = "127.0.0.1";
        settings.proxyport = 8080;
        settings.proxyuser = c.user;
        settings.proxypwd = "secret";
        // Every case starts from a spec full of stale values, so the checks show that fields are
        // cleared, not merely left as they were.
        ProxySpec proxy{ProxyKind::Http, "left over", 1, "old", "old"};
        ConfigureProxy(proxy, settings, c.use_proxy);
        EXPECT_EQ(proxy.kind, c.kind) << c.isproxy << c.use_proxy;
        EXPECT_EQ(proxy.user, c.expected_user);
        // The password goes along only with a user; the case whose user is two spaces ends with
        // neither, so a blank user counts as none.
        EXPECT_EQ(proxy.password, c.expected_user.empty() ? "" : "secret");
        // The host is cleared when no proxy is chosen and taken from proxyURL otherwise.
        EXPECT_EQ(proxy.host, c.kind == ProxyKind::None ? "" : "127.0.0.1");
    }
}

// Every GET and POST is echoed back, so a body shows the request line and headers that reached the
// server, including any a proxy added.
class ProxyTest : public ::testing::Test, public gwtest::NetFlags {
protected:
    void SetUp() override {
        http.server().Get(R"(/.*)", gwtest::Echo);
        http.server().Post(R"(/.*)", gwtest::Echo);
        http.Start();
    }

    // tinyproxy on a free port, with Basic authentication.
    std::unique_ptr<gwtest::PeerProcess> StartHttpProxy() {
        // StartPeerOnFreePort hands the chosen port to the lambda, which writes a config file for
        // that port and returns the command line; the peer's output goes to a log in the temporary
        // folder.
        return gwtest::StartPeerOnFreePort(
            [this](int port) {
                const auto config = folder.Write("tinyproxy.conf", "Port " + std::to_string(port) +
                                                                       "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                                                                       "Allow 127.0.0.1\nBasicAuth alice s3cret\n"
                                                                       "LogLevel Info\n");
                return std::vector<std::string>{"tinyproxy", "-d", "-c", config.string()};
            },
            (folder.path() / "tinyproxy.log").string());
    }

    std::unique_ptr<gwtest::PeerProcess> StartSocksProxy() {
        return gwtest::StartPeerOnFreePort(
            [](int port) {
                return std::vector<std::string>{"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port),
                                                "-u", "bob", "-P", "hunter2"};
            },
            (folder.path() / "microsocks.log").string());
    }

    // isproxy takes the numbers ConfigureProxy reads: 1 for an HTTP proxy, 2 or 3 for SOCKS5.
    void UseProxy(int kind, int port, const std::string& user, const std::string& password) {
        settings.isproxy = kind;
        settings.proxyURL = "127.0.0.1";
        settings.proxyport = port;
        settings.proxyuser = user;
        settings.proxypwd = password;
    }

    gwtest::TempFolder folder;
    gwtest::TestHttpServer http;
};

TEST_F(ProxyTest, HttpProxyWithBasicAuthentication) {
    const auto proxy = StartHttpProxy();
    // When the proxy program cannot be started, the test is skipped instead of failed.
    if (!proxy->running()) GTEST_SKIP() << proxy->error();

    UseProxy(1, proxy->port(), "alice", "s3cret");
    std::string address = http.Url("/page"), body;
    ASSERT_TRUE(FetchPage(net(), address, "", "", {}, body));
    // The proxy adds a Via header naming itself, so finding its name in the echo proves the
    // request went through it.
    EXPECT_NE(body.find("(tinyproxy/"), std::string::npos) << body;

    // No user: no credentials go out, and the proxy's refusal is the answer.
    UseProxy(1, proxy->port(), " ", "s3cret");
    int status = 0;
    FetchPage(net(), address, "", "", {}, body, &status);
    // 407 is the proxy's demand for authentication, and the echo server never saw the request.
    EXPECT_EQ(status, 407);
    EXPECT_EQ(body.find("GET /page"), std::string::npos) << body;
}

TEST_F(ProxyTest, PostsUseTheProxyOnlyWhenTheirCallerAllows) {
    const auto proxy = StartHttpProxy();
    if (!proxy->running()) GTEST_SKIP() << proxy->error();
    UseProxy(1, proxy->port(), "alice", "s3cret");

    std::string body;
    int status = 0;
    // The true argument allows this post to use the proxy.
    ASSERT_TRUE(gw::net::PostForm(net(), http.Url("/post"), "", "", {}, true, "a=1", body, status));
    EXPECT_NE(body.find("(tinyproxy/"), std::string::npos) << body;
    // proxyget: the publishing posts go direct.
    ASSERT_TRUE(gw::net::PostForm(net(), http.Url("/post"), "", "", {}, false, "a=1", body, status));
    // No Via header in the echo means this post went straight to the server.
    EXPECT_EQ(body.find("via:"), std::string::npos) << body;
    // The post of the mixed mode never uses the proxy.
    std::string address = http.Url("/s.php?a=1");
    ASSERT_TRUE(gw::net::FetchPageMixed(net(), address, "", "", {}, "", body));
    // The echo's body line shows the mixed fetch turned the query into the posted form a=1&; the
    // missing Via line shows it bypassed the proxy.
    EXPECT_TRUE(HasLine(body, "body: a=1&")) << body;
    EXPECT_EQ(body.find("via:"), std::string::npos) << body;
}

TEST_F(ProxyTest, Socks5WithUserAndPassword) {
    const auto proxy = StartSocksProxy();
    if (!proxy->running()) GTEST_SKIP() << proxy->error();
    struct Case {
        int isproxy;
        std::string password;
        bool ok;
    } cases[] = {{2, "hunter2", true}, {3, "hunter2", true}, {2, "wrong", false}};
    for (const auto& c : cases) {
        UseProxy(c.isproxy, proxy->port(), "bob", c.password);
        std::string address = http.Url("/page"), body;
        EXPECT_EQ(FetchPage(net(), address, "", "", {}, body), c.ok) << c.isproxy << c.password;
        if (c.ok) {
            // The echo starts with the request line, so the server received the request itself
            // through the tunnel.
            EXPECT_TRUE(body.starts_with("GET /page\n")) << body;
        }
    }
}

TEST_F(ProxyTest, AnUnreachableProxyFailsTheRequest) {
    // FreeLoopbackPort gives a port with no listener, so the connection to the proxy is refused.
    UseProxy(1, gwtest::FreeLoopbackPort(), "", "");
    std::string address = http.Url("/page"), body;
    EXPECT_FALSE(FetchPage(net(), address, "", "", {}, body));
    // A failed fetch leaves the address exactly as it was given.
    EXPECT_EQ(address, http.Url("/page"));
}

}  // namespace
