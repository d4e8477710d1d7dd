/*
 * Tests the download layer: first the pure helpers that turn headers, addresses and leading bytes
 * into file names and extensions, then DownloadFile, HttpDownload and FtpDownload against a local
 * HTTP(S) server and a spawned FTP peer. The DownloadHttp fixture registers handlers whose answers
 * come from its shared Served record, which each test fills before calling. The server threads
 * count hits and record Cookie headers under a mutex. DownloadFtp adds an FTP peer over a
 * temporary root on top of that fixture. Tests check the name written back through the reference
 * argument, the exact set of files left in the target folder, and text gathered from the log
 * callback.
 */
#include "net/download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "net/ftp_peer.h"
#include "net/net_fixture.h"
#include "support/temp_folder.h"
#include "support/test_certificates.h"

namespace {

namespace fs = std::filesystem;
using namespace gw::net;

using gwtest::ReadFile;

// Lists the plain file names in a folder, sorted so comparisons against an expected vector do not
// depend on iteration order; an empty folder gives an empty vector. A leftover temporary file
// shows up here, which is how tests see incomplete cleanup.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Leading bytes that ExtFromMagic maps to .png, followed by filler so the body is longer than the
// signature; the explicit length keeps the whole literal.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
const std::string kGif = "GIF89a-picture";

// The name comes back lowercased with either kind of quote removed, and spaces around the equals
// sign and a following parameter are tolerated; a blank line gives an empty name.
TEST(DownloadNaming, Disposition) {
    EXPECT_EQ(FileNameFromDisposition("Content-Disposition: attachment; filename=\"Report.PDF\"\r\n"), "report.pdf");
    EXPECT_EQ(FileNameFromDisposition("Content-Disposition: attachment; filename='a b.txt'\r\n"), "a b.txt");
    EXPECT_EQ(FileNameFromDisposition("Content-Disposition: attachment; FILENAME = x.zip ; size=3\r\n"), "x.zip");
    // Greedy up to the last quote of the line.
    EXPECT_EQ(FileNameFromDisposition("Content-Disposition: a; filename=\"a.txt\"; x=\"y\"\r\n"), "a.txt\"; x=\"y");
    EXPECT_EQ(FileNameFromDisposition("  \r\n"), "");
}

// Content-Type is matched case-insensitively and parameters after a semicolon are ignored;
// octet-stream gives no extension, leaving the choice to the leading bytes. The second
// ExtFromMagic argument is a length: at 4 nothing is reported, while at 9 short prefixes such as
// the two-byte ones here are recognised.
TEST(DownloadNaming, ContentTypeAndMagic) {
    EXPECT_EQ(ExtFromContentType("Content-Type: image/JPEG; charset=x\r\n"), ".jpg");
    EXPECT_EQ(ExtFromContentType("Content-Type: application/ynd.ms-pkipko\r\n"), ".pko");
    EXPECT_EQ(ExtFromContentType("Content-Type: application/octet-stream\r\n"), "");
    EXPECT_EQ(ExtFromMagic(kPng, 12), ".png");
    EXPECT_EQ(ExtFromMagic("GIF8", 4), "");  // four bytes carry no type
    EXPECT_EQ(ExtFromMagic(std::string("II*\0", 4), 9), ".tiff");
    EXPECT_EQ(ExtFromMagic("\xFF\xD8\xFF\xE0", 9), ".jpg");
    EXPECT_EQ(ExtFromMagic("PK00", 9), ".zip");
    EXPECT_EQ(ExtFromMagic("abcd", 9), "");
}

// FileNameFromUrl drops the query before taking the last segment and accepts backslash paths;
// ExtFromUrl lowercases and ignores dots in the host or query. StripExt trims spaces and removes
// only the last extension. SaneExt rejects an extension holding path characters, and
// IsSafeFileName refuses dot-dot names and slashes but accepts a percent-escaped slash.
// MaskFtpPassword changes only ftp addresses.
TEST(DownloadNaming, NameRoutines) {
    EXPECT_EQ(FileNameFromUrl("http://h/a/dl.php?id=3/x"), "dl.php");
    EXPECT_EQ(FileNameFromUrl("C:\\dir\\f.txt"), "f.txt");
    EXPECT_EQ(ExtFromUrl("http://h/a.b/PIC.JPG?x=1.2"), ".jpg");
    EXPECT_EQ(ExtFromUrl("http://h/a.b/pic"), "");
    EXPECT_EQ(StripExt(" a.tar.gz "), "a.tar");
    EXPECT_EQ(SaneExt(".p/../x"), "");
    EXPECT_FALSE(IsSafeFileName(".."));
    EXPECT_FALSE(IsSafeFileName("..evil"));
    EXPECT_FALSE(IsSafeFileName("a/b"));
    EXPECT_TRUE(IsSafeFileName("a%2Fb.txt"));
    EXPECT_EQ(MaskFtpPassword("ftp://u:secret@h/f"), "ftp://u:******@h/f");
    EXPECT_EQ(MaskFtpPassword("http://u:secret@h/f"), "http://u:secret@h/f");
}

// One response shape for the /file handlers; an empty disposition means no Content-Disposition
// header is sent at all.
struct Served {
    std::string disposition;
    std::string type;
    std::string body;
};

class DownloadHttp : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server();
        // Each GET under /file counts a hit and appends the request's Cookie header, empty when
        // absent, plus a bar, so a test sees both how many requests arrived and what each carried.
        // The lock is needed because the server answers on its own threads.
        s.Get(R"(/file/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            const std::lock_guard lock(seen_mutex);
            cookies_seen += req.get_header_value("Cookie") + "|";
            if (!served.disposition.empty()) res.set_header("Content-Disposition", served.disposition);
            res.set_content(served.body, served.type.c_str());
        });
        // Echoes the request body behind a prefix, so a test can tell that the query string
        // travelled as a POST body.
        s.Post(R"(/file/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content("posted:" + req.body, "application/octet-stream");
        });
        s.Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.Url("/file/moved.bin"));
        });
        // Announces 100 bytes, writes nine, then returns false on the next call, giving a body
        // shorter than its length header.
        s.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100, "application/zip", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;
                sink.write("PK\x03\x04short", 9);
                return true;
            });
        });
        server.Start();
        // Collects every log line, colour dropped, into one string that tests search.
        ctx.log = [this](const std::string& text, LogColour) { log += text + "\n"; };
    }

    // Shortcut using the fixture's rule and its own temporary folder as target.
    bool Download(const std::string& address, std::string& name, int mode, const std::string& referrer = "") {
        return DownloadFile(ctx, rule, address, referrer, name, mode, folder.path());
    }

    gwtest::TestHttpServer server;
    gwtest::NetFlags flags;
    gwtest::TempFolder folder;
    DownloadContext ctx{flags.settings, flags.control, {}, {}};
    gw::store::CollectionRule rule;
    Served served;
    // Written by the server's threads.
    std::atomic<int> hits{0};
    std::mutex seen_mutex;
    std::string cookies_seen;
    std::string log;
};

struct NamingCase {
    int mode;
    std::string given;
    std::string path;
    Served served;
    std::string expected;
};

// NameAddExt keeps the given name lowercased and adds an extension from the disposition, else from
// the leading bytes ahead of Content-Type (a3 is served as jpeg but its GIF bytes give .gif), else
// from the address when the bytes say nothing (a4). NameRemote takes the server's name,
// percent-escapes unsafe characters, drops directory parts, and adds an extension from bytes or
// type when the name has none. NameRemoteBase joins the remote base to the given extension;
// NameKeep keeps the given name whole, lowercased.
TEST_F(DownloadHttp, NamingModes) {
    const NamingCase cases[] = {
        {NameAddExt, "a1", "/file/get", {"attachment; filename=\"Report.PDF\"", "application/pdf", "%PDF-1.4"}, "a1.pdf"},
        {NameAddExt, "A2", "/file/get", {"", "image/jpeg; q=1", "\xFF\xD8\xFF\xE0 jpeg"}, "a2.jpg"},
        {NameAddExt, "a3", "/file/get", {"", "image/jpeg; q=1", kGif}, "a3.gif"},
        {NameAddExt, "a4", "/file/pic.bmp", {"", "application/octet-stream", "GIF8"}, "a4.bmp"},
        {NameRemote, "x", "/file/dl.php?id=3", {"", "application/octet-stream", "plain bytes"}, "dl.php"},
        {NameRemote, "x", "/file/dl2.php?id=3", {"", "application/octet-stream", kPng}, "dl2.png"},
        {NameRemote, "x", "/file/get", {"attachment; filename=\"a:b.txt\"", "text/plain", "text"}, "a%3Ab.txt"},
        {NameRemote, "x", "/file/get", {"attachment; filename=\"../../evil.sh\"", "text/plain", "text"}, "evil.sh"},
        {NameRemote, "x", "/file/get", {"attachment; filename=\"..\"", "text/plain", "text"}, "%2E%2E"},
        {NameRemote, "x", "/file/noext", {"", "image/png", "not really"}, "noext.png"},
        {NameRemoteBase, "x.jpg", "/file/get", {"attachment; filename=\"photo.jpeg\"", "image/jpeg", "jpeg"}, "photo.jpg"},
        {NameKeep, "Keep.Bin", "/file/get", {"attachment; filename=\"other.zip\"", "application/zip", kPng}, "keep.bin"},
    };
    // A fresh folder per case, so FilesIn proves exactly one file with the expected name remains
    // and no temporary file is left.
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.expected);
        gwtest::TempFolder fresh;
        served = c.served;
        std::string name = c.given;
        ASSERT_TRUE(DownloadFile(ctx, rule, server.Url(c.path), "", name, c.mode, fresh.path()));
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(FilesIn(fresh.path()), std::vector<std::string>{c.expected});
        EXPECT_EQ(ReadFile(fresh.path() / c.expected), c.served.body);
    }
}

// When the remote name already exists, the old file is untouched and the new one is stored under
// the given name plus the remote name's extension.
TEST_F(DownloadHttp, NameClashFallsBackToGivenName) {
    served = {"attachment; filename=\"report.pdf\"", "application/pdf", "new"};
    gwtest::TempFolder fresh;
    fresh.Write("report.pdf", "old");
    std::string name = "given";
    ASSERT_TRUE(DownloadFile(ctx, rule, server.Url("/file/get"), "", name, NameRemote, fresh.path()));
    EXPECT_EQ(name, "given.pdf");
    EXPECT_EQ(ReadFile(fresh.path() / "report.pdf"), "old");
    EXPECT_EQ(ReadFile(fresh.path() / "given.pdf"), "new");
}

// A body shorter than announced is a failed transfer: its temporary file goes, and the log
// says why.
TEST_F(DownloadHttp, ShortTransferLeavesNoFileAndSaysWhy) {
    // On failure the name argument is left as it was.
    std::string name = "s";
    EXPECT_FALSE(Download(server.Url("/short"), name, NameAddExt));
    EXPECT_EQ(name, "s");
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{});
    EXPECT_NE(log.find("原因："), std::string::npos) << log;
}

TEST_F(DownloadHttp, MissingFileFails) {
    std::string name = "g";
    EXPECT_FALSE(Download(server.Url("/gone"), name, NameKeep));  // no handler: 404
    // At most one entry may remain in the folder, but never one under the given name.
    EXPECT_TRUE(FilesIn(folder.path()).size() <= 1);
    EXPECT_FALSE(fs::exists(folder.path() / "g"));
}

// The rule's cookie is sent only when the referrer is on the same server as the file. Each
// download makes two GET requests here, as the two bar-ended entries show, and with a foreign
// referrer both go out without a cookie.
TEST_F(DownloadHttp, RuleCookieGoesOnlyToTheRuleSite) {
    rule.lgcookies = "sid=1";
    served = {"", "application/octet-stream", "x"};
    std::string name = "a";
    ASSERT_TRUE(Download(server.Url("/file/a"), name, NameKeep, server.Url("/article.html")));
    EXPECT_EQ(cookies_seen, "sid=1|sid=1|");
    cookies_seen.clear();
    name = "b";
    ASSERT_TRUE(Download(server.Url("/file/b"), name, NameKeep, "http://other.invalid/article.html"));
    EXPECT_EQ(cookies_seen, "||");
}

// With usegetpost set, the query part of the address is sent as a POST body, so the saved file
// holds the handler's echo.
TEST_F(DownloadHttp, MixedModePostsTheQuery) {
    rule.usegetpost = true;
    std::string name = "p.bin";
    ASSERT_TRUE(Download(server.Url("/file/p?a=1&b=2"), name, NameKeep));
    EXPECT_EQ(ReadFile(folder.path() / "p.bin"), "posted:a=1&b=2");
}

// An address that cannot be decoded fails before any request, after logging the start line with
// the raw address and a decoding-failure status.
TEST_F(DownloadHttp, SpecialLinksAndLogLines) {
    std::string name = "t";
    EXPECT_FALSE(Download("thunder://bm90IGEgZnJhbWU=", name, NameKeep));
    EXPECT_NE(log.find("执行：开始下载文件：\r\n      thunder://bm90IGEgZnJhbWU=\n"), std::string::npos);
    EXPECT_NE(log.find("状态：文件网址解码失败"), std::string::npos);

    served = {"", "application/octet-stream", "via thunder"};
    // The inner address is wrapped in AA and ZZ before encoding; the download strips them after
    // decoding and logs only the inner address.
    const std::string inner = "AA" + server.Url("/file/t.bin") + "ZZ";
    std::string encoded;
    {
        // Plain base64 encoding done in the test itself: each whole three-byte group becomes four
        // characters, and a remainder of one or two bytes is padded with two or one equals signs.
        // For example, 10 bytes give three full groups plus one leftover byte, ending in two
        // equals signs.
        static constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        size_t i = 0;
        for (; i + 2 < inner.size(); i += 3) {
            const unsigned v = (unsigned char)inner[i] << 16 | (unsigned char)inner[i + 1] << 8 | (unsigned char)inner[i + 2];
            encoded += {kB64[v >> 18], kB64[(v >> 12) & 63], kB64[(v >> 6) & 63], kB64[v & 63]};
        }
        if (i + 1 == inner.size()) {
            const unsigned v = (unsigned char)inner[i] << 16;
            encoded += {kB64[v >> 18], kB64[(v >> 12) & 63], '=', '='};
        } else if (i + 2 == inner.size()) {
            const unsigned v = (unsigned char)inner[i] << 16 | (unsigned char)inner[i + 1] << 8;
            encoded += {kB64[v >> 18], kB64[(v >> 12) & 63], kB64[(v >> 6) & 63], '='};
        }
    }
    name = "t";
    ASSERT_TRUE(Download("thunder://" + encoded, name, NameRemote));
    EXPECT_EQ(name, "t.bin");
    EXPECT_NE(log.find("执行：文件网址解析：\r\n      " + server.Url("/file/t.bin")), std::string::npos);
}

TEST_F(DownloadHttp, LocalFilesOnlyFromLocalPages) {
    gwtest::TempFolder source;
    const fs::path original = source.Write("pic.png", kPng);
    std::string name = "n";
    EXPECT_FALSE(Download(original.string(), name, NameRemote, server.Url("/article.html")));
    name = "n";
    ASSERT_TRUE(Download(original.string(), name, NameAddExt, (source.path() / "list.html").string()));
    EXPECT_EQ(name, "n.png");
    EXPECT_EQ(ReadFile(folder.path() / "n.png"), kPng);
}

class DownloadFtp : public DownloadHttp {
protected:
    // The peer gets an anonymous account and a user u with password pw. The ASSERT ends the test
    // in SetUp if the peer process did not start.
    void SetUp() override {
        DownloadHttp::SetUp();
        fs::create_directories(root.path() / "pub" / "a");
        root.Write("pub/a/b.zip", "PK\x03\x04zipped");
        ftp = std::make_unique<gwtest::FtpPeer>(root.path().string(),
                                                std::vector<std::string>{"--anonymous", "elr", "--user", "u:pw:elr"});
        ASSERT_TRUE(ftp->process.running()) << ftp->process.error();
    }
    gwtest::TempFolder root;
    std::unique_ptr<gwtest::FtpPeer> ftp;
};

// Each case runs with passive mode on and then off for this server. Anonymous and correct
// credentials succeed; a user without password, a wrong password, or an address with no file path
// fail. The last check makes sure the password never reaches the log.
TEST_F(DownloadFtp, AccountsAndModes) {
    struct Case {
        std::string address;
        int mode;
        std::string given;
        bool ok;
        std::string expected;
    };
    const std::string host = "127.0.0.1:" + std::to_string(ftp->port);
    const Case cases[] = {
        {"ftp://" + host + "/pub/a/b.zip", NameRemote, "x", true, "b.zip"},
        {"ftp://u:pw@" + host + "/pub/a/b.zip", NameAddExt, "y", true, "y.zip"},
        {"ftp://u:pw@" + host + "/pub/a/b.zip", NameRemoteBase, "z.rar", true, "b.rar"},
        {"ftp://u@" + host + "/pub/a/b.zip", NameRemote, "x", false, ""},
        {"ftp://u:wrong@" + host + "/pub/a/b.zip", NameRemote, "x", false, ""},
        {"ftp://" + host, NameRemote, "x", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        for (const bool passive : {true, false}) {
            gwtest::TempFolder fresh;
            // The key built from host and port selects the per-server mode that the download
            // reads.
            flags.ftp_sessions.SetPassive(FtpServerKey("127.0.0.1", std::to_string(ftp->port)), passive);
            std::string name = c.given;
            ASSERT_EQ(DownloadFile(ctx, rule, c.address, "", name, c.mode, fresh.path()), c.ok);
            if (!c.ok) continue;
            EXPECT_EQ(name, c.expected);
            EXPECT_EQ(ReadFile(fresh.path() / c.expected), "PK\x03\x04zipped");
            EXPECT_EQ(FilesIn(fresh.path()), std::vector<std::string>{c.expected});
        }
    }
    EXPECT_EQ(log.find("pw@"), std::string::npos);
}

// HttpDownload alone stops with HttpMovedToFtp and rewrites its address argument to the redirect
// target; DownloadFile goes on over FTP and stores the file under the remote name.
TEST_F(DownloadFtp, RedirectionToFtpIsCompletedByFtp) {
    gwtest::TestHttpServer other;
    other.server().Get("/to-ftp", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(ftp->Url("/pub/a/b.zip"));
    });
    other.Start();
    std::string name = "x";
    std::string moved = other.Url("/to-ftp");
    ASSERT_EQ(HttpDownload(ctx, moved, "", folder.path(), name, NameRemote, {}), HttpMovedToFtp);
    EXPECT_EQ(moved, ftp->Url("/pub/a/b.zip"));
    ASSERT_TRUE(Download(other.Url("/to-ftp"), name, NameRemote)) << log;
    EXPECT_EQ(name, "b.zip");
    EXPECT_EQ(ReadFile(folder.path() / "b.zip"), "PK\x03\x04zipped");
}

TEST_F(DownloadFtp, UnknownTemporaryFileIsReplacedAndFailureFlipsTheMode) {
    const std::string address = ftp->Url("/pub/a/b.zip");
    // A temporary file of unknown origin is not resumed: the file is fetched whole.
    folder.Write("b.zip._tmp", "garbage");
    std::string name = "x";
    const std::string server_key = FtpServerKey("127.0.0.1", std::to_string(ftp->port));
    flags.ftp_sessions.SetPassive(server_key, true);
    ASSERT_TRUE(Download(address, name, NameRemote));
    EXPECT_EQ(ReadFile(folder.path() / "b.zip"), "PK\x03\x04zipped");

    name = "x";
    // A failed FTP fetch switches this server's stored mode from passive to active; the key for
    // the next port shows other servers keep the passive start.
    EXPECT_FALSE(Download(ftp->Url("/pub/a/missing.zip"), name, NameRemote));
    EXPECT_FALSE(flags.ftp_sessions.Passive(server_key));
    // Only that server switched: another one still starts passive.
    EXPECT_TRUE(flags.ftp_sessions.Passive(FtpServerKey("127.0.0.1", std::to_string(ftp->port + 1))));
}

// Eight mebibytes give the transfer room to be stopped partway. The progress callback raises the
// stop flag at the first positive position, so the first download fails and leaves a partial
// temporary file. Overwriting its first four bytes then proves the second download appended rather
// than fetched again: the result has full length yet starts with MARK, and the temporary file is
// gone.
TEST_F(DownloadFtp, ResumesOnlyItsOwnTemporaryFile) {
    const std::string content(8 << 20, 'z');
    root.Write("pub/big.bin", content);
    const std::string address = ftp->Url("/pub/big.bin");
    // Stopped once part of the file is in.
    flags.control.progress = [this](int position) {
        if (position > 0) flags.stop = true;
    };
    std::string name = "x";
    ASSERT_FALSE(Download(address, name, NameRemote));
    const fs::path temp = folder.path() / "big.bin._tmp";
    const auto partial = fs::file_size(temp);
    ASSERT_GT(partial, 0u);
    ASSERT_LT(partial, content.size());
    // Marked, so the resumed file shows the part that was not fetched again.
    {
        std::fstream f(temp, std::ios::in | std::ios::out | std::ios::binary);
        f.write("MARK", 4);
    }
    flags.control.progress = {};
    flags.stop = false;
    name = "x";
    ASSERT_TRUE(Download(address, name, NameRemote));
    const std::string got = ReadFile(folder.path() / "big.bin");
    EXPECT_EQ(got.size(), content.size());
    EXPECT_EQ(got.substr(0, 4), "MARK");
    EXPECT_EQ(got.substr(4), content.substr(4));
    EXPECT_FALSE(fs::exists(temp));
}

// Starts a SOCKS5 peer on a free port that requires user bob with password pw, then points the
// proxy settings at it with isproxy set to 2.
TEST_F(DownloadFtp, ThroughSocks5) {
    const auto socks = gwtest::StartPeerOnFreePort([](int port) {
        return std::vector<std::string>{"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "bob", "-P", "pw"};
    });
    ASSERT_TRUE(socks->running()) << socks->error();
    const int port = socks->port();
    flags.settings.isproxy = 2;
    flags.settings.proxyURL = "127.0.0.1";
    flags.settings.proxyport = port;
    flags.settings.proxyuser = "bob";
    flags.settings.proxypwd = "pw";
    // a proxy allows passive data connections only
    flags.ftp_sessions.SetPassive(FtpServerKey("127.0.0.1", std::to_string(ftp->port)), false);
    std::string name = "x";
    ASSERT_TRUE(Download(ftp->Url("/pub/a/b.zip"), name, NameRemote));
    EXPECT_EQ(ReadFile(folder.path() / "b.zip"), "PK\x03\x04zipped");
}

// Calls FtpDownload directly. The first CloseFtpDownloads empties any cached sessions, and the
// second ends the one left open so the server log is complete. Exactly one login in that log shows
// the second file reused the first connection.
TEST(DownloadFtpConnection, SecondDownloadReusesTheConnection) {
    gwtest::TempFolder root, folder;
    root.Write("a.bin", "first");
    root.Write("b.bin", "second");
    const fs::path server_log = folder.path() / "server.log";
    gwtest::FtpPeer ftp(root.path().string(), {"--anonymous", "elr"}, server_log.string());
    ASSERT_TRUE(ftp.process.running());
    gwtest::TempFolder target;
    gwtest::NetFlags flags;
    DownloadContext ctx{flags.settings, flags.control, {}, {}};
    CloseFtpDownloads(&flags.ftp_sessions);
    for (const char* file : {"a.bin", "b.bin"}) {
        std::string name = "x";
        ASSERT_TRUE(FtpDownload(ctx, ftp.Url(std::string("/") + file), target.path(), NameRemote, name));
    }
    CloseFtpDownloads(&flags.ftp_sessions);
    const std::string text = ReadFile(server_log);
    size_t sessions = 0;
    // The readiness check of the peer connects too, but never logs in.
    for (size_t at = text.find("logged in"); at != std::string::npos; at = text.find("logged in", at + 1)) ++sessions;
    EXPECT_EQ(sessions, 1u) << text;
}

// Serves over TLS with a certificate from a freshly made private CA. Without ca_file the request
// is refused; once ca_file names that CA, the same request succeeds and the name gains .png from
// the bytes.
TEST(DownloadHttps, VerifiedAgainstTheTrustAnchors) {
    gwtest::TempFolder folder;
    const auto certificates = gwtest::MakeTestCertificates(folder.path());
    ASSERT_TRUE(certificates);
    gwtest::TestHttpServer server(certificates->certificate_file, certificates->key_file);
    server.server().Get("/pic", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kPng, "application/octet-stream");
    });
    server.Start();
    gwtest::NetFlags flags;
    DownloadContext ctx{flags.settings, flags.control, {}, {}};
    gw::store::CollectionRule rule;
    gwtest::TempFolder target;
    std::string name = "p";
    // The private CA is not in the system store: refused.
    EXPECT_FALSE(DownloadFile(ctx, rule, server.Url("/pic"), "", name, NameAddExt, target.path()));
    flags.control.ca_file = certificates->ca_file;
    name = "p";
    ASSERT_TRUE(DownloadFile(ctx, rule, server.Url("/pic"), "", name, NameAddExt, target.path()));
    EXPECT_EQ(name, "p.png");
}

}  // namespace
