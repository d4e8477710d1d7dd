// Updates installed from a local update server: the signed list, the files and their hashes,
// the archives, and every case that must leave the installed files as they were.
#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <memory>
#include <mutex>

#include "net/update_check.h"
#include "rules/base64.h"
#include "store/ini_file.h"
#include "support/update_server.h"
#include "support/temp_folder.h"
#include "updater/list_signature.h"
#include "updater/update_install.h"
#include "updater/update_run.h"

namespace {

namespace fs = std::filesystem;
using gwtest::FileElement;
using gwtest::ReadFile;
using gwtest::SigningKey;
using gwtest::UpdateServer;

const fs::path kFixtures = fs::path(GW_FIXTURES) / "updates";

std::string Fixture(const std::string& name) { return ReadFile(kFixtures / name); }

class UpdateInstallTest : public ::testing::Test {
public:  // the table of refused cases arranges through the fixture
    // Installed state: v1 files, ini version 20000 on channel gw26, the local server as update
    // base, and key_'s public key. The server offers the v2 files. The refused-cases test calls
    // this again for each case to restore that state.
    void SetUp() override {
        std::setlocale(LC_ALL, "C.UTF-8");
        folder_.Write("readme.txt", "readme v1\n");
        folder_.Write("gleanwright", "main v1\n");
        const fs::path ini = gw::store::IniPath(folder_.path());
        gw::store::IniWriteString(ini, "product", "ver", "20000");
        gw::store::IniWriteString(ini, "product", "type", "gw26");
        gw::store::IniWriteString(ini, "product", "softname", "gleanwright");
        gw::store::IniWriteString(ini, "update", "base", server_.Url(""));
        gw::store::IniWriteString(ini, "update", "public_key", key_.PublicBase64());

        server_.files["files/notes.txt"] = "notes v2\n";
        // Going by the first test's checks, good.zip unpacks readme.txt v2 and sub/data.txt v2
        // into the program folder.
        server_.files["files/pack.zip"] = Fixture("good.zip");
        server_.files["files/gleanwright"] = "main v2\n";
    }

    // A list with one newer entry bringing the plain file, the archive and the main program.
    std::string List(const std::string& archive = "pack.zip") {
        // Version 19000 is below the installed 20000 and must not appear in the log, while 20001
        // is newer. The log shows "&amp;amp;" as "& more", so the text is unescaped once more
        // after XML parsing. Each file element is built from what the server holds at this moment,
        // so changing a server file afterwards makes the download disagree with the list.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<main>\n"
               "<update ver=\"19000\"><title>old</title></update>\n"
               "<update ver=\"20001\"><title>Version 20001</title><date>2026-12-01</date><log>fixes &amp;amp; more</log>"
               "<downfiles>" +
               FileElement(server_.Url("files/notes.txt"), "name=\"notes.txt\" path=\"doc\"", "notes v2\n") +
               FileElement(server_.Url("files/" + archive), "name=\"" + archive + "\" compress=\"2\"",
                           server_.files["files/" + archive]) +
               FileElement(server_.Url("files/gleanwright"), "name=\"gleanwright\" type=\"main\" umod=\"1\"",
                           "main v2\n") +
               "</downfiles></update>\n</main>\n";
    }

    // The signature is published beside the list under the channel folder, and the signer may be a
    // key other than the configured one.
    void Publish(const std::string& list, const SigningKey& signer) {
        server_.files["gw26/list.xml"] = list;
        server_.files["gw26/list.xml.sig"] = signer.Sign(list);
    }

    bool Run() {
        // A default UpdaterCommand carries no process id, so RunUpdate installs at once.
        gw::updater::UpdaterCommand command;  // started by hand: no process to wait for
        gw::updater::UpdateRunHooks hooks;
        hooks.log = [this](const std::string& line) { log_ += line + "\n"; };
        // Empty messages are ignored, so status_ keeps the last non-empty text; status updates
        // overwrite it even when empty.
        hooks.message = [this](const std::string& text) {
            if (!text.empty()) status_ = text;
        };
        hooks.status = [this](const std::string& text) { status_ = text; };
        return gw::updater::RunUpdate(command, folder_.path(), hooks);
    }

    // Checks the state SetUp creates: v1 files, no doc/notes.txt, no staging folder and version
    // 20000.
    void ExpectUnchanged() {
        EXPECT_EQ(ReadFile(folder_.path() / "readme.txt"), "readme v1\n");
        EXPECT_EQ(ReadFile(folder_.path() / "gleanwright"), "main v1\n");
        EXPECT_FALSE(fs::exists(folder_.path() / "doc" / "notes.txt"));
        EXPECT_FALSE(fs::exists(folder_.path() / gw::updater::kStagingFolderName));
        EXPECT_EQ(gw::store::IniReadString(gw::store::IniPath(folder_.path()), "product", "ver", ""), "20000");
    }

    gwtest::TempFolder folder_;
    UpdateServer server_;
    SigningKey key_;
    std::string log_;
    std::string status_;
};

TEST_F(UpdateInstallTest, InstallsASignedUpdateIntoTheProgramFolder) {
    Publish(List(), key_);
    ASSERT_TRUE(Run()) << status_ << "\n" << log_;
    EXPECT_EQ(status_, "更新完成");
    EXPECT_NE(log_.find("Version 20001\n日期：2026-12-01\nfixes & more\n"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("old"), std::string::npos) << "an installed version is not shown";
    EXPECT_EQ(ReadFile(folder_.path() / "doc" / "notes.txt"), "notes v2\n");
    EXPECT_EQ(ReadFile(folder_.path() / "readme.txt"), "readme v2\n");
    EXPECT_EQ(ReadFile(folder_.path() / "sub" / "data.txt"), "data v2\n");
    EXPECT_EQ(ReadFile(folder_.path() / "gleanwright"), "main v2\n");
    // The archive is unpacked but not itself left in the program folder.
    EXPECT_FALSE(fs::exists(folder_.path() / "pack.zip"));
    EXPECT_FALSE(fs::exists(folder_.path() / gw::updater::kStagingFolderName));
    EXPECT_EQ(gw::store::IniReadString(gw::store::IniPath(folder_.path()), "product", "ver", ""), "20001");
}

TEST_F(UpdateInstallTest, RefusedUpdatesLeaveTheInstalledFilesAsTheyWere) {
    const std::string signature_invalid = "更新列表的签名无效，不安装更新";
    const std::string unpack_failed = "解压文件pack.zip失败，请确认GW文件夹中所有文件和子文件夹都已关闭";
    struct Case {
        const char* what;
        std::function<void(UpdateInstallTest&)> arrange;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"unsigned list", [](UpdateInstallTest& t) { t.server_.files.erase("gw26/list.xml.sig"); }, signature_invalid},
        {"signed by another key", [](UpdateInstallTest& t) { t.Publish(t.List(), SigningKey()); }, signature_invalid},
        {"list changed after signing",
         [](UpdateInstallTest& t) { t.server_.files["gw26/list.xml"] += " "; }, signature_invalid},
        {"file changed on the server",
         [](UpdateInstallTest& t) { t.server_.files["files/notes.txt"] = "notes v3\n"; }, "更新文件notes.txt失败"},
        {"archive entry with ../",
         [](UpdateInstallTest& t) {
             t.server_.files["files/pack.zip"] = Fixture("dotdot.zip");
             t.Publish(t.List(), t.key_);
         },
         unpack_failed},
        {"archive entry with an absolute path",
         [](UpdateInstallTest& t) {
             t.server_.files["files/pack.zip"] = Fixture("absolute.zip");
             t.Publish(t.List(), t.key_);
         },
         unpack_failed},
        {"archive entry that is a symlink",
         [](UpdateInstallTest& t) {
             t.server_.files["files/pack.zip"] = Fixture("symlink.zip");
             t.Publish(t.List(), t.key_);
         },
         unpack_failed},
        {"list file leaving the folder",
         [](UpdateInstallTest& t) {
             std::string list = t.List();
             // Replaces exactly the 10 characters of path="doc" so that the list entry points
             // outside the program folder.
             list.replace(list.find("path=\"doc\""), 10, "path=\"../doc\"");
             t.Publish(list, t.key_);
         },
         "解析更新信息失败"},
        {"no key configured",
         [](UpdateInstallTest& t) {
             gw::store::IniWriteString(gw::store::IniPath(t.folder_.path()), "update", "public_key", "");
         },
         "未配置升级公钥（Gleanwright.ini [update] public_key），更新不会安装"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp rewrites the v1 files, the ini and the server files. Publish then signs a good
        // list, and arrange runs last so that it can break that list or the key.
        SetUp();
        log_.clear();
        status_.clear();
        Publish(List(), key_);
        c.arrange(*this);
        EXPECT_FALSE(Run());
        EXPECT_EQ(status_, c.status) << log_;
        ExpectUnchanged();
        // None of these paths beside or outside the program folder may exist after any refused
        // case.
        EXPECT_FALSE(fs::exists(folder_.path().parent_path() / "escape.txt"));
        EXPECT_FALSE(fs::exists("/tmp/gw-absolute-escape.txt"));
        EXPECT_FALSE(fs::exists(folder_.path() / "outside"));
    }
}

TEST_F(UpdateInstallTest, WithoutAKeyTheUpdateIsStillShown) {
    // The key is blank but the list is still signed. The run fails, yet the newer version's notes
    // still reach the log.
    gw::store::IniWriteString(gw::store::IniPath(folder_.path()), "update", "public_key", "");
    Publish(List(), key_);
    EXPECT_FALSE(Run());
    EXPECT_NE(log_.find("Version 20001"), std::string::npos);
}

TEST_F(UpdateInstallTest, NothingNewerIsNotAFailure) {
    // The installed version equals the newest entry, so the run succeeds with its "no update"
    // status and writes nothing to the log.
    gw::store::IniWriteString(gw::store::IniPath(folder_.path()), "product", "ver", "20001");
    Publish(List(), key_);
    EXPECT_TRUE(Run());
    EXPECT_EQ(status_, "无可用更新");
    EXPECT_EQ(log_, "");
}

}  // namespace
