// The update check against a local update base, the restart request and the start of gwrs.
#include "net/update_check.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "net/net_fixture.h"
#include "net/update_manifest.h"
#include "platform/file_version.h"
#include "store/connection.h"
#include "store/ini_file.h"
#include "store/schema.h"
#include "support/temp_folder.h"
#include "support/test_certificates.h"
#include "support/update_server.h"

namespace {

namespace fs = std::filesystem;
using gw::net::LogColour;
using gwtest::ReadFile;

// Channel name passed to the update check and to gwrs. It forms the middle part of the manifest
// path /update/gw26/update.inf.
const std::string kChannel = "gw26";
// The command line handed to gwrs. RecordLine expects it back as one argument with each element
// quoted.
const std::vector<std::string> kOwnCommandLine = {"/opt/gw/gleanwright", "a", "b"};
// Expected log lines. kNotConnected marks a manifest that could not be fetched or read.
// kUpdaterFailed marks a rejected download. kUpdaterReplaced marks a replaced gwrs.
constexpr const char* kNotConnected = "\r\n未连接到GW升级中心，升级未完成";
constexpr const char* kUpdaterFailed = "\r\n升级程序gwrs.exe更新失败，升级未完成";
constexpr const char* kUpdaterReplaced = "\r\n升级程序gwrs.exe已更新";

// A stand-in for gwrs: answers --version, and otherwise appends its arguments, each in
// brackets, as one line to the record file.
std::string FakeUpdater(const std::string& version_output, const fs::path& record) {
    // With --version, the script prints version_output and exits. Otherwise printf '[%s]' wraps
    // each argument in brackets, and the joined line is appended to the record. An argument
    // holding blanks therefore stays one bracketed part.
    return "#!/bin/sh\n"
           "if [ \"$1\" = --version ]; then printf '%s' '" + version_output + "'; exit 0; fi\n"
           "line=$(printf '[%s]' \"$@\")\n"
           "echo \"$line\" >> '" + record.string() + "'\n";
}

// Gives the owner all permissions so that the script can be executed as a program.
fs::path WriteProgram(const fs::path& path, const std::string& content) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

using gwtest::Sha256Hex;

// The lines of the record once it holds one containing the text (or whatever it holds when
// the program never wrote it).
std::string WaitForRecord(const fs::path& record, const std::string& text) {
    // gwrs runs as a separate process that writes the record on its own schedule, so the record is
    // polled up to 2000 times at 10 ms, about 20 seconds.
    for (int i = 0; i < 2000; ++i) {
        std::string content = ReadFile(record);
        if (content.find(text) != std::string::npos) return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadFile(record);
}

// The five bracketed parts are the start mode, this test process's id, the command line quoted
// element by element, the channel, and the extra arguments.
std::string RecordLine(int mode, const std::string& arguments) {
    return "[" + std::to_string(mode) + "][" + std::to_string(getpid()) +
           "][\"/opt/gw/gleanwright\" \"a\" \"b\"][gw26][" + arguments + "]\n";
}

// Fields are #name=value#, matched without regard to case and trimmed, wherever they stand in the
// text. The first occurrence wins, so 20100 beats the later 99999. A field with no closing '#'
// yields "".
TEST(UpdateManifest, FieldsAreFoundAnywhereWithoutCaseAndTrimmed) {
    const auto m = gw::net::ReadUpdateManifest(
        "news <b>#ADCONTENT=hello#</b>\n#updater_url= https://h/gwrs #\r\n#Product_Ver=20100#"
        "#updater_size=1,234,567##updater_ver=2.1##product_ver=99999#");
    EXPECT_EQ(m.product_ver, "20100");
    EXPECT_EQ(m.updater_ver, "2.1");
    EXPECT_EQ(m.updater_url, "https://h/gwrs");
    EXPECT_EQ(m.adcontent, "hello");
    EXPECT_EQ(m.updater_sha256, "");
    EXPECT_EQ(gw::net::ParseUpdaterSize(m.updater_size), 1234567);
    EXPECT_EQ(gw::net::ManifestField("#product_ver=1", "product_ver"), "");
}

// Commas and surrounding blanks are accepted. Empty text, a lone comma, units, a sign and a
// fraction all yield nullopt.
TEST(UpdateManifest, SizesAreWholeNumbers) {
    EXPECT_EQ(gw::net::ParseUpdaterSize("0"), 0);
    EXPECT_EQ(gw::net::ParseUpdaterSize(" 12,345 "), 12345);
    for (const char* bad : {"", ",", "12kb", "-5", "1.5"}) EXPECT_EQ(gw::net::ParseUpdaterSize(bad), std::nullopt) << bad;
}

// https is accepted for any host. Plain http is accepted only for loopback names, in any case. A
// loopback name used as a subdomain prefix or as user info is rejected, as are other schemes, bare
// paths and empty text.
TEST(UpdateManifest, OnlyHttpsOrThisMachineIsTrusted) {
    const struct {
        const char* address;
        bool trusted;
    } cases[] = {
        {"https://updates.example.org/update/gw26/update.inf", true},
        {"http://127.0.0.1:8080/update/", true},
        {"http://[::1]:8080/update/", true},
        {"http://LOCALHOST/update/", true},
        {"http://updates.example.org/update/", false},
        {"http://127.0.0.1.example.org/", false},
        {"http://localhost@example.org/", false},
        {"ftp://127.0.0.1/update/", false},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(gw::net::IsTrustedUpdateAddress(c.address), c.trusted) << c.address;
}

// A slash is added between the base and the channel only when the base lacks one.
TEST(UpdateManifest, TheAddressIsBaseChannelAndFileName) {
    EXPECT_EQ(gw::net::ManifestAddress("https://host/update/", "gw26"), "https://host/update/gw26/update.inf");
    EXPECT_EQ(gw::net::ManifestAddress("https://host/update", "gw26"), "https://host/update/gw26/update.inf");
}

// Each element is wrapped in double quotes, and any quote inside an element is doubled. "say
// \"hi\"" therefore becomes "say ""hi""".
TEST(UpdaterArguments, FivePartsWithTheCommandLineQuotedElementByElement) {
    EXPECT_EQ(gw::net::UpdaterArguments(0, 4321, kOwnCommandLine, "gw26", ""),
              (std::vector<std::string>{"0", "4321", "\"/opt/gw/gleanwright\" \"a\" \"b\"", "gw26", ""}));
    EXPECT_EQ(gw::net::UpdaterArguments(1, 7, {"/p q/gw", "say \"hi\""}, "gw26", "/auto"),
              (std::vector<std::string>{"1", "7", "\"/p q/gw\" \"say \"\"hi\"\"\"", "gw26", "/auto"}));
}

// Each case gets its own script file, p0 to p3. A file without execute permission, a folder and a
// missing path all yield "".
TEST(FileVersion, TheLastWordOfTheFirstLine) {
    gwtest::TempFolder folder;
    const struct {
        const char* output;
        const char* version;
    } cases[] = {
        {"gwrs 1.2.3\nbuilt today", "1.2.3"},
        {"  2.0  ", "2.0"},
        {"", ""},
        {"\nsecond line 3.0", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto program = WriteProgram(folder.path() / ("p" + std::to_string(n++)), FakeUpdater(c.output, "/dev/null"));
        EXPECT_EQ(gw::platform::FileVersionOf(program), c.version) << c.output;
    }
    const auto plain = folder.Write("plain", FakeUpdater("gwrs 1.0", "/dev/null"));
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(gw::platform::FileVersionOf(plain), "");
    EXPECT_EQ(gw::platform::FileVersionOf(folder.path()), "");
    EXPECT_EQ(gw::platform::FileVersionOf(folder.path() / "missing"), "");
}

// A program folder with an old gwrs, a database and an update base served by a local server.
class UpdateCheck : public ::testing::Test {
protected:
    // SetUp creates the database, writes the old gwrs, and serves the manifest and the new gwrs
    // from routes that count their requests. It then points the ini's update base at the local
    // /update/.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(gw::store::CreateDatabase(folder_.path(), error)) << error;
        db_.emplace(folder_.path());
        WriteProgram(Updater(), old_updater_);
        server_.server().Get(R"(/update/gw26/update\.inf)", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            const std::lock_guard lock(mutex_);
            res.set_content(manifest_, "text/plain");
        });
        server_.server().Get("/files/gwrs", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.set_content(new_updater_, "application/octet-stream");
        });
        server_.Start();
        SetBase(server_.Url("/update/"));
    }

    fs::path Updater() const { return folder_.path() / "gwrs"; }
    fs::path Ini() const { return gw::store::IniPath(folder_.path()); }
    void SetBase(const std::string& base) { gw::store::IniWriteString(Ini(), "update", "base", base); }
    void SetManifest(const std::string& text) {
        const std::lock_guard lock(mutex_);
        manifest_ = text;
    }
    // A manifest announcing the new gwrs with its true size and hash.
    std::string Manifest(const std::string& product_ver, const std::string& extra = "") const {
        return "#product_ver=" + product_ver + "##updater_ver=2.0##updater_size=" +
               std::to_string(new_updater_.size()) + "##updater_url=" + server_.Url("/files/gwrs") +
               "##updater_sha256=" + Sha256Hex(new_updater_) + "#" + extra;
    }
    int Requests(const std::string& path) {
        const std::lock_guard lock(mutex_);
        return requests_[path];
    }

    // The default start mode is 2. product_version_raised stands in for the engine by writing the
    // raised number into the base table. Tests read product_version_ afterwards to see the version
    // the check settled on.
    bool Check(int start_mode = 2, const std::string& arguments = "") {
        gw::net::UpdateContext ctx{
            .download = {flags_.settings, flags_.control,
                         [this](const std::string& text, LogColour colour) { log_.push_back({text, colour}); },
                         {}},
            .launch = {folder_.path(), kChannel, kOwnCommandLine},
            // Plays the engine's part: the net layer only reports the raised number.
            .product_version_raised = [this](int version) { db_->Execute("update base set productver=?", version); },
            .product_version = product_version_};
        return gw::net::CheckForUpdate(ctx, start_mode, arguments);
    }
    int StoredProductVer() {
        auto query = db_->Query("select productver from base");
        return query.Next() ? query.Int(0) : -1;
    }
    // gwrs was not started by the check: a start of our own is the only line in the record.
    void ExpectNotStartedBefore() {
        ASSERT_TRUE(gw::net::StartUpdater({folder_.path(), kChannel, kOwnCommandLine}, 0, "probe"));
        EXPECT_EQ(WaitForRecord(record_, "[probe]"), RecordLine(0, "probe"));
    }
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const auto& [text, colour] : log_) texts.push_back(text);
        return texts;
    }
    // Collects files in the program folder whose names begin with "gwrs.". Every test expects none
    // to be left after a check.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("gwrs.")) names.push_back(name);
        }
        return names;
    }

    void Count(const std::string& path) {
        const std::lock_guard lock(mutex_);
        ++requests_[path];
    }

    gwtest::TempFolder folder_;
    // record_ is declared after folder_ and before both updater scripts, because each of these
    // members is built from the one before it.
    fs::path record_ = folder_.path() / "started.txt";
    const std::string old_updater_ = FakeUpdater("gwrs 1.0", record_);
    // Both scripts append to the same record and differ only in the version they report: "gwrs
    // 1.0" for the old one and "gwrs 2.0" for the new one.
    const std::string new_updater_ = FakeUpdater("gwrs 2.0", record_);
    std::optional<gw::store::Connection> db_;
    gwtest::NetFlags flags_;
    gwtest::TestHttpServer server_;
    // The running product's version. The ini's [product] ver is compared against it.
    int product_version_ = 20000;
    std::vector<std::pair<std::string, LogColour>> log_;

    std::mutex mutex_;
    std::string manifest_;
    std::map<std::string, int> requests_;
};

// Each pass removes one required field, erasing from its opening '#' through its closing '#'. A
// text with no fields at all follows. None of these may download, replace gwrs, raise the version
// or start gwrs.
TEST_F(UpdateCheck, AManifestWithoutARequiredFieldChangesNothing) {
    const std::string fields[] = {"product_ver", "updater_ver", "updater_size", "updater_url"};
    for (const std::string& missing : fields) {
        log_.clear();
        std::string manifest = Manifest("20100");
        const auto at = manifest.find("#" + missing + "=");
        manifest.erase(at, manifest.find('#', at + 1) + 1 - at);
        SetManifest(manifest);
        EXPECT_FALSE(Check()) << missing;
        EXPECT_EQ(LogTexts(), std::vector<std::string>{kNotConnected}) << missing;
    }
    SetManifest("no manifest here");
    EXPECT_FALSE(Check());
    EXPECT_EQ(Requests("/files/gwrs"), 0);
    EXPECT_EQ(ReadFile(Updater()), old_updater_);
    EXPECT_EQ(product_version_, 20000);
    ExpectNotStartedBefore();
}

// An empty base, plain http to a non-loopback name and a file address are all rejected before any
// request. The pin shows that a request, had one been made, would have reached this server's
// counter.
TEST_F(UpdateCheck, NoTrustedBaseMeansNoExchangeAtAll) {
    SetManifest(Manifest("20100"));
    // The host name is pinned to this server: any request made would be counted here.
    flags_.control.pinned_hosts = {"updates.example.org:" + std::to_string(server_.port()) + ":127.0.0.1"};
    for (const std::string& base : {std::string(), "http://updates.example.org:" + std::to_string(server_.port()) + "/update/",
                                   std::string("file:///update/")}) {
        log_.clear();
        SetBase(base);
        EXPECT_FALSE(Check()) << base;
        EXPECT_EQ(LogTexts(), std::vector<std::string>{kNotConnected}) << base;
    }
    EXPECT_EQ(Requests("/update/gw26/update.inf"), 0);
    EXPECT_EQ(ReadFile(Updater()), old_updater_);
}

// The manifest's product version equals 20000, but updater_ver 2.0 is newer than the installed
// 1.0. gwrs is therefore replaced, with one blue line and no leftovers. The second check finds
// gwrs at 2.0 and downloads nothing.
TEST_F(UpdateCheck, AGoodUpdaterReplacesGwrsAndAnEqualProductVersionStartsNothing) {
    SetManifest(Manifest("20000", "#adcontent=news#"));
    EXPECT_TRUE(Check());
    EXPECT_EQ(log_, (std::vector<std::pair<std::string, LogColour>>{{kUpdaterReplaced, LogColour::blue}}));
    EXPECT_EQ(ReadFile(Updater()), new_updater_);
    EXPECT_EQ(gw::platform::FileVersionOf(Updater()), "2.0");
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});

    // Now current: no second download.
    const int downloads = Requests("/files/gwrs");
    log_.clear();
    EXPECT_TRUE(Check());
    EXPECT_EQ(LogTexts(), std::vector<std::string>{});
    EXPECT_EQ(Requests("/files/gwrs"), downloads);
    ExpectNotStartedBefore();
}

// Each case swaps one part of the manifest, at its first occurrence. Every case must fail with
// kUpdaterFailed, keep the old gwrs and leave no temporary file.
TEST_F(UpdateCheck, AnUpdaterThatIsNotTheAnnouncedOneLeavesTheOldGwrs) {
    const std::string size = std::to_string(new_updater_.size());
    const std::string sha = "#updater_sha256=" + Sha256Hex(new_updater_) + "#";
    const struct {
        const char* fault;
        std::string from;
        std::string to;
    } cases[] = {
        {"wrong hash", sha, "#updater_sha256=" + Sha256Hex("something else") + "#"},
        {"no hash", sha, ""},
        {"wrong size", "#updater_size=" + size + "#", "#updater_size=" + std::to_string(new_updater_.size() + 1) + "#"},
        {"untrusted address", server_.Url("/files/gwrs"), "http://updates.example.org/files/gwrs"},
    };
    for (const auto& c : cases) {
        log_.clear();
        std::string manifest = Manifest("20100");
        manifest.replace(manifest.find(c.from), c.from.size(), c.to);
        SetManifest(manifest);
        EXPECT_FALSE(Check()) << c.fault;
        EXPECT_EQ(LogTexts(), std::vector<std::string>{kUpdaterFailed}) << c.fault;
        EXPECT_EQ(ReadFile(Updater()), old_updater_) << c.fault;
        EXPECT_EQ(TempFiles(), std::vector<std::string>{}) << c.fault;
    }
    ExpectNotStartedBefore();
}

// The ini value 20100 is larger than 20000, so it becomes the current version and is stored. The
// manifest's 20100 is then not newer, and gwrs is not started.
TEST_F(UpdateCheck, ALargerIniVersionIsTakenBeforeTheComparison) {
    gw::store::IniWriteInteger(Ini(), "product", "ver", 20100);
    SetManifest(Manifest("20100"));
    EXPECT_TRUE(Check());
    EXPECT_EQ(product_version_, 20100);
    EXPECT_EQ(StoredProductVer(), 20100);
    ExpectNotStartedBefore();
}

// The ini value 100 is smaller, so 20000 stays current. The manifest's 20100 is newer, so gwrs
// starts with mode 1 and "/auto".
TEST_F(UpdateCheck, ANewerProductVersionStartsGwrsInTheStartMode) {
    gw::store::IniWriteInteger(Ini(), "product", "ver", 100);
    SetManifest(Manifest("20100"));
    EXPECT_TRUE(Check(1, "/auto"));
    EXPECT_EQ(product_version_, 20000);
    EXPECT_EQ(StoredProductVer(), 20000);
    EXPECT_EQ(WaitForRecord(record_, "[/auto]"), RecordLine(1, "/auto"));
}

// Both https routes redirect to plain http under a pinned non-loopback name. The https handlers do
// not count requests, so the zero counts on server_ show that no redirection was followed. The
// /moved/ base fails at the manifest. The /update/ base fails at the download, after logging the
// refused target.
TEST_F(UpdateCheck, OverHttpsARedirectionToPlainHttpIsRefused) {
    fs::create_directory(folder_.path() / "tls");
    const auto certificates = gwtest::MakeTestCertificates(folder_.path() / "tls");
    ASSERT_TRUE(certificates) << "the openssl tool could not make the test certificates";
    gwtest::TestHttpServer https(certificates->certificate_file, certificates->key_file);
    // Plain http under a name that is not this machine, pinned to the local server.
    const std::string plain = "http://updates.example.org:" + std::to_string(server_.port());
    https.server().Get("/moved/gw26/update.inf", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain + "/update/gw26/update.inf");
    });
    https.server().Get("/update/gw26/update.inf", [&](const httplib::Request&, httplib::Response& res) {
        std::string manifest = Manifest("20000");
        manifest.replace(manifest.find(server_.Url("/files/gwrs")), server_.Url("/files/gwrs").size(),
                         https.Url("/files/gwrs"));
        res.set_content(manifest, "text/plain");
    });
    https.server().Get("/files/gwrs", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain + "/files/gwrs");
    });
    https.Start();
    flags_.control.ca_file = certificates->ca_file;
    flags_.control.pinned_hosts = {"updates.example.org:" + std::to_string(server_.port()) + ":127.0.0.1"};
    SetManifest(Manifest("20000"));

    SetBase(https.Url("/moved/"));
    EXPECT_FALSE(Check());
    SetBase(https.Url("/update/"));
    EXPECT_FALSE(Check());
    // The refused download says why before the updater's failure line.
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{kNotConnected, "原因：拒绝重定向到 " + plain + "/files/gwrs（HTTP 302）",
                                                    kUpdaterFailed}));
    EXPECT_EQ(Requests("/update/gw26/update.inf"), 0);
    EXPECT_EQ(Requests("/files/gwrs"), 0);
    EXPECT_EQ(ReadFile(Updater()), old_updater_);
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

// A present gwrs starts and records mode 0 with empty arguments. A folder without gwrs makes
// StartUpdater return false.
TEST(StartUpdater, GwrsIsStartedWithTheFiveArguments) {
    gwtest::TempFolder folder;
    const fs::path record = folder.path() / "started.txt";
    WriteProgram(folder.path() / "gwrs", FakeUpdater("gwrs 1.0", record));
    ASSERT_TRUE(gw::net::StartUpdater({folder.path(), kChannel, kOwnCommandLine}, 0, ""));
    EXPECT_EQ(WaitForRecord(record, "\n"), RecordLine(0, ""));
    EXPECT_FALSE(gw::net::StartUpdater({folder.path() / "missing", kChannel, kOwnCommandLine}, 0, ""));
}

// A restart is granted only when gwrs reports a non-empty version. On a grant, requested stays
// true, and "/auto" is kept only in automatic mode. On a refusal, requested and arguments are
// cleared and one red warning is logged.
TEST(RestartRequest, NeedsAGwrsThatReportsItsVersion) {
    const struct {
        const char* name;
        std::optional<std::string> version_output;  // nothing: no gwrs at all
        bool auto_mode;
        bool granted;
        const char* arguments;
    } cases[] = {
        {"missing", std::nullopt, true, false, ""},
        {"silent", "", true, false, ""},
        {"automatic", "gwrs 1.0", true, true, "/auto"},
        {"manual", "gwrs 1.0", false, true, ""},
    };
    for (const auto& c : cases) {
        gwtest::TempFolder folder;
        if (c.version_output) WriteProgram(folder.path() / "gwrs", FakeUpdater(*c.version_output, "/dev/null"));
        std::vector<std::pair<std::string, LogColour>> log;
        gw::net::RestartRequest request{.requested = true, .arguments = "/auto"};
        EXPECT_EQ(gw::net::RequestRestart(folder.path(), c.auto_mode, request,
                                          [&](const std::string& text, LogColour colour) { log.push_back({text, colour}); }),
                  c.granted)
            << c.name;
        EXPECT_EQ(request.requested, c.granted) << c.name;
        EXPECT_EQ(request.arguments, c.arguments) << c.name;
        if (c.granted) {
            EXPECT_TRUE(log.empty()) << c.name;
        } else {
            EXPECT_EQ(log, (std::vector<std::pair<std::string, LogColour>>{
                               {"\r\n警告：gwrs.exe文件无效，无法自动重启，请前往官网下载最新程序", LogColour::red}}))
                << c.name;
        }
    }
}

}  // namespace
