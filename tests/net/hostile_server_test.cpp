// A hostile source site on 127.0.0.1: every page and file it serves is bounded by the limits of
// Gleanwright.ini, and every failure carries its cause. Memory stays bounded when the failure
// names the limit that cut the body off, so the cases check that text.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <new>

#include "net/download.h"
#include "net/fetch.h"
#include "net/net_fixture.h"
#include "support/gzip.h"
#include "support/temp_folder.h"
#include "support/test_certificates.h"

namespace {

namespace fs = std::filesystem;
using namespace gw::net;

constexpr std::int64_t kSmallLimit = 1 << 20;

std::string Deflate(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
    out.resize(size);
    return out;
}

// A port on 127.0.0.1 where nothing listens: bound once for its number, then closed.
int RefusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ADD_FAILURE() << "no port on 127.0.0.1 could be bound";
    close(fd);
    return ntohs(address.sin_port);
}

// The handlers of the hostile site. Endless bodies stop when the client goes or the test ends.
void Serve(gwtest::TestHttpServer& http) {
    auto& s = http.server();
    static const std::string kBomb = gwtest::Gzip(std::string(8 << 20, 'a'));
    static const std::string kDeflateBomb = Deflate(std::string(8 << 20, 'a'));
    s.Get("/gzip-bomb", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(kBomb, "application/octet-stream");
    });
    s.Get("/deflate-bomb", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "deflate");
        res.set_content(kDeflateBomb, "application/octet-stream");
    });
    s.Get(R"(/large/(.*))", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(3 << 20, 'x'), "image/png");
    });
    s.Get(R"(/endless/(.*))", [&http](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("image/jpeg", [&http](size_t, httplib::DataSink& sink) {
            static const std::string kChunk(64 << 10, 'e');
            return !http.WaitReleased(std::chrono::milliseconds(0)) && sink.write(kChunk.data(), kChunk.size());
        });
    });
    // One byte every 200 ms: never idle, never done.
    s.Get("/trickle", [&http](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html", [&http](size_t, httplib::DataSink& sink) {
            return !http.WaitReleased(std::chrono::milliseconds(200)) && sink.write("t", 1);
        });
    });
    // Fast enough never to be slow, and endless all the same.
    s.Get("/steady", [&http](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html", [&http](size_t, httplib::DataSink& sink) {
            static const std::string kChunk(2000, 's');
            return !http.WaitReleased(std::chrono::milliseconds(100)) && sink.write(kChunk.data(), kChunk.size());
        });
    });
    s.Get("/loop", [&http](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(http.Url("/loop"));
        res.set_content("moved", "text/html");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // 400 header lines of 1 KB: each within curl's bound, together far past a sane answer.
    s.Get("/many-headers", [](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 400; ++i) res.set_header("X-Pad-" + std::to_string(i), std::string(1024, 'p'));
        res.set_content("after the headers", "text/html");
    });
}

class HostilePage : public ::testing::Test, public gwtest::NetFlags {
protected:
    void SetUp() override {
        Serve(http);
        http.Start();
        settings.limits.page_bytes = kSmallLimit;
        settings.limits.inflated_bytes = kSmallLimit;
    }
    gwtest::TestHttpServer http;
};

TEST_F(HostilePage, EveryFailureNamesItsCause) {
    struct Case {
        std::string address;
        std::string cause;  // a part of the text the work log gets
        std::function<void(gw::store::Settings&)> limits = nullptr;
    };
    const Case cases[] = {
        {http.Url("/gzip-bomb"), "[limits] inflated_bytes = 1048576"},
        {http.Url("/deflate-bomb"), "[limits] inflated_bytes = 1048576"},
        {http.Url("/large/page.html"), "[limits] page_bytes = 1048576"},
        {http.Url("/endless/page.html"), "[limits] page_bytes = 1048576"},
        {http.Url("/loop"), "重定向超过15次"},
        {http.Url("/missing"), "HTTP 404"},
        {http.Url("/many-headers"), "响应头超过 262144 字节"},
        {"http://127.0.0.1:" + std::to_string(RefusedPort()) + "/", "Failed to connect to 127.0.0.1"},
        {"http://no-such-host.invalid/", "Could not resolve host: no-such-host.invalid"},
        {http.Url("/trickle"), "[limits] slow_bytes_per_second = 50",
         [](gw::store::Settings& s) {
             s.limits.slow_bytes_per_second = 50;
             s.limits.slow_seconds = 1;
             s.readtimeout = 1;  // the slow check waits at least as long as the time-out
         }},
        {http.Url("/steady"), "[limits] page_seconds = 2",
         [](gw::store::Settings& s) {
             s.limits.page_bytes = 100 << 20;
             s.limits.page_seconds = 2;
         }},
    };
    for (const Case& c : cases) {
        const gw::store::Settings saved = settings;
        if (c.limits) c.limits(settings);
        std::string address = c.address, body, cause;
        int status = 0;
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(FetchPage(net(), address, "", "", {.Compresspage = true}, body, &status, &cause)) << c.address;
        EXPECT_NE(cause.find(c.cause), std::string::npos) << c.address << ": " << cause;
        // Cut off, not received whole: nothing kept goes past the limit.
        EXPECT_LE(body.size(), std::size_t(settings.limits.page_bytes)) << c.address;
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << c.address;
        settings = saved;
    }
}

TEST_F(HostilePage, APageWithinTheLimitsStillArrives) {
    settings.limits.inflated_bytes = 16 << 20;
    std::string address = http.Url("/gzip-bomb"), body, cause;
    ASSERT_TRUE(FetchPage(net(), address, "", "", {.Compresspage = true}, body, nullptr, &cause)) << cause;
    EXPECT_EQ(body.size(), std::size_t(8 << 20));
    EXPECT_EQ(cause, "");
}

// Running out of memory inside a transfer is not a failed fetch: it reaches the step, which
// reports it as such.
TEST_F(HostilePage, OutOfMemoryInsideATransferReachesTheCaller) {
    HttpRequest request;
    request.url = http.Url("/large/x");
    request.body_sink = [](std::string_view) -> bool { throw std::bad_alloc(); };
    EXPECT_THROW(RunExchange(request, control), std::bad_alloc);
    EXPECT_FALSE(net_busy.load());
}

// A certificate no authority signed: refused with the reason; accepted for a host listed in
// insecure_hosts (with one warning per run), or with the private authority as ca_file.
TEST(HostileTls, SelfSignedCertificates) {
    gwtest::TempFolder folder;
    const auto certificates = gwtest::MakeTestCertificates(folder.path());
    ASSERT_TRUE(certificates) << "the openssl tool could not make the test certificates";
    gwtest::TestHttpServer https(certificates->certificate_file, certificates->key_file);
    https.server().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("over tls", "text/html");
    });
    https.Start();
    gwtest::NetFlags flags;
    std::vector<std::string> warnings;
    flags.control.warn = [&warnings](const std::string& text) { warnings.push_back(text); };

    struct Case {
        std::vector<std::string> insecure_hosts;
        std::string ca_file;
        bool ok;
        std::string cause;
    };
    const Case cases[] = {
        {{}, "", false, "SSL certificate problem"},
        {{"localhost", "other.example.org"}, "", false, "SSL certificate problem"},
        {{"127.0.0.1"}, "", true, ""},
        {{"127.0.0.1"}, "", true, ""},  // the second time without a warning
        {{}, certificates->ca_file, true, ""},
    };
    for (const Case& c : cases) {
        flags.settings.limits.insecure_hosts = c.insecure_hosts;
        flags.settings.limits.ca_file = c.ca_file;
        std::string address = https.Url("/secure"), body, cause;
        EXPECT_EQ(FetchPage(flags.net(), address, "", "", {}, body, nullptr, &cause), c.ok) << cause;
        EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
        if (c.ok) {
            EXPECT_EQ(body, "over tls");
        }
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("insecure_hosts"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("127.0.0.1"), std::string::npos) << warnings[0];
}

class HostileDownload : public ::testing::Test {
protected:
    void SetUp() override {
        Serve(server);
        auto& s = server.server();
        s.Get(R"(/named/(.*))", [this](const httplib::Request&, httplib::Response& res) {
            if (!disposition.empty()) res.set_header("Content-Disposition", disposition);
            res.set_content(std::string("\xFF\xD8\xFF\xE0 a jpeg"), "image/jpeg");
        });
        // Half a file, then nothing.
        s.Get("/stalled.jpg", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "image/jpeg", [this](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 0) return sink.write(std::string(500, 'j').data(), 500);
                server.WaitReleased(std::chrono::seconds(30));
                return false;
            });
        });
        server.Start();
        flags.settings.limits.file_bytes = kSmallLimit;
        ctx.log = [this](const std::string& text, LogColour) { log += text + "\n"; };
    }

    bool Download(const std::string& address, std::string& name, int mode) {
        return DownloadFile(ctx, rule, address, "", name, mode, folder.path());
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
        return names;
    }

    gwtest::TestHttpServer server;
    gwtest::NetFlags flags;
    gwtest::TempFolder folder;
    DownloadContext ctx{flags.settings, flags.control, {}, {}};
    gw::store::CollectionRule rule;
    std::string disposition;
    std::string log;
};

// A failed download says why and leaves no temporary file behind.
TEST_F(HostileDownload, FailuresNameTheirCauseAndLeaveNothing) {
    struct Case {
        std::string address;
        std::string cause;
    };
    const Case cases[] = {
        {server.Url("/endless/picture.jpg"), "原因：内容超过大小上限，已截断（[limits] file_bytes = 1048576 字节）"},
        {server.Url("/large/picture.png"), "原因：内容超过大小上限，已截断（[limits] file_bytes = 1048576 字节）"},
        {server.Url("/stalled.jpg"), "原因：超时：1 秒内没有收发数据（readtimeout）"},
        {"http://127.0.0.1:" + std::to_string(RefusedPort()) + "/a.jpg", "原因：Failed to connect to 127.0.0.1"},
    };
    flags.settings.readtimeout = 1;
    for (const Case& c : cases) {
        log.clear();
        std::string name = "a1.jpg";
        EXPECT_FALSE(Download(c.address, name, NameKeep)) << c.address;
        EXPECT_NE(log.find(c.cause), std::string::npos) << c.address << "\n" << log;
        EXPECT_TRUE(Files().empty()) << c.address << ": " << (Files().empty() ? "" : Files()[0]);
    }
}

// Names from the server that no file system takes whole are shortened, their extension kept;
// a header line of 60 KB is not read for a name at all.
TEST_F(HostileDownload, OverLongServerNamesAreShortened) {
    const std::string long_stem(600, 'n');
    std::string chinese = "x";  // so that the cut falls inside a character
    for (int i = 0; i < 200; ++i) chinese += "图";  // three bytes each
    struct Case {
        std::string disposition;
        std::string path;
        int mode;
        std::string expected;  // the final name; "" means: compared by the checks below only
    };
    const Case cases[] = {
        {"attachment; filename=\"" + long_stem + ".jpg\"", "/named/x", NameRemote, std::string(246, 'n') + ".jpg"},
        {"", "/named/" + long_stem + ".jpg", NameRemote, std::string(246, 'n') + ".jpg"},
        {"attachment; filename=\"" + chinese + ".jpg\"", "/named/x", NameRemote, ""},
        {"attachment; filename=\"" + long_stem + ".gif\"", "/named/x", NameRemoteBase, std::string(246, 'n') + ".jpg"},
        {"attachment; filename=\"" + std::string(60 << 10, 'h') + ".pdf\"", "/named/plain.bin", NameRemote, "plain.jpg"},
        {"attachment; filename=\"" + std::string(60 << 10, 'h') + ".pdf\"", "/named/plain.bin", NameAddExt, "a1.jpg"},
        {"attachment; filename=\"" + std::string(60 << 10, 'h') + ".pdf\"", "/named/plain.bin", NameRemoteBase,
         "plain.jpg"},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove(entry.path());
        disposition = c.disposition;
        std::string name = c.mode == NameAddExt ? "a1" : "a1.jpg";
        ASSERT_TRUE(Download(server.Url(c.path), name, c.mode)) << c.path << "\n" << log;
        if (!c.expected.empty()) {
            EXPECT_EQ(name, c.expected);
        }
        EXPECT_LE(name.size(), kMaxFileNameBytes);
        EXPECT_TRUE(name.ends_with(".jpg")) << name;
        EXPECT_EQ(Files(), std::vector<std::string>{name});
        // Whole characters only: x, then whole 图, then the extension.
        if (c.disposition.find("图") != std::string::npos) {
            EXPECT_EQ((name.size() - 1 - 4) % 3, 0u) << name.size();
            EXPECT_GT(name.size(), kMaxFileNameBytes - 3);
        }
    }
}

}  // namespace
