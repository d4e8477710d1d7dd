#include "net/ftp_upload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "net/download.h"
#include "net/ftp_peer.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace gw::net;

using gwtest::ReadFile;

TEST(FtpRemoteFolder, DatedSubFolders) {
    struct Case {
        std::string pathfile;
        int ymupdir;
        std::string expected;
    };
    const Case cases[] = {
        {"upload\\img", 1, "/upload/img/202403/"}, {"/up/", 2, "/up/202403/05/"}, {"up", 3, "/up/2024/03/05/"},
        {"up", 4, "/up/2024/0305/"},           {"", 0, "/"},                {"/a/b", 0, "/a/b/"},
    };
    for (const Case& c : cases) EXPECT_EQ(FtpRemoteFolder(c.pathfile, c.ymupdir, "2024-03-05 10:11:12"), c.expected);
    for (const char* ok : {"/", "/a/", "/a b/c/"}) EXPECT_TRUE(IsValidFtpFolder(ok)) << ok;
    for (const char* bad : {"//", "/a//b/", "/a:b/", "/a|/", "a/", "/a"}) EXPECT_FALSE(IsValidFtpFolder(bad)) << bad;
}

class FtpUpload : public ::testing::Test {
protected:
    void SetUp() override {
        settings.readtimeout = 30;
        settings.attempts = 2;
        control.stop = &stop;
        control.idle_seconds = &idle;
        control.net_busy = &busy;
        control.timed_out = &timed_out;
        // The one-second tick of the engine: silence counts up.
        control.pump = [this] {
            const auto now = std::chrono::steady_clock::now();
            if (now - last_tick >= std::chrono::seconds(1)) {
                last_tick = now;
                ++idle;
            }
        };
        control.progress = [this](int position) { top_progress = std::max(top_progress, position); };
        article.cj.down = true;
        article.post.FTP = true;
        article.post.FTPserver = "127.0.0.1";
        article.post.FTPuser = "u";
        article.post.FTPpsw = "secret-pw";
        article.post.FTPpasv = 1;
        article.post.pathfile = "up\\img";
        article.post.ymupdir = 1;
        article.posttime = "2024-03-05 10:00:00";
        article.local_folder = local.path().string();
    }

    void Serve(const std::vector<std::string>& extra) {
        ftp = std::make_unique<gwtest::FtpPeer>(root.path().string(), extra);
        ASSERT_TRUE(ftp->process.running()) << ftp->process.error();
        article.post.FTPport = ftp->port;
    }

    bool Upload() {
        FtpUploadContext ctx{settings, control, [this](const std::string& t, LogColour) { log += t + "\n"; }, worker, {}};
        return RunFtpUpload(ctx, article, plan);
    }
    bool Logged(const std::string& line) const { return log.find(line) != std::string::npos; }

    gw::store::Settings settings;
    std::atomic<bool> stop{false}, busy{false}, timed_out{false};
    std::atomic<int> idle{0};
    std::chrono::steady_clock::time_point last_tick = std::chrono::steady_clock::now();
    TransferControl control;
    gw::store::ArticleJob article;
    gw::store::PlanRecord plan;
    gwtest::TempFolder root;
    gwtest::TempFolder local;
    std::unique_ptr<gwtest::FtpPeer> ftp;
    FtpUploadWorker worker;
    std::string log;
    int top_progress = 0;
};

TEST_F(FtpUpload, CreatesTheFolderAndUploadsEveryFile) {
    Serve({"--user", "u:secret-pw:elradfmw"});
    local.Write("a.jpg", "picture-a");
    local.Write("b.zip", "archive-b");
    article.file_list = "http://site/x/a.jpg,b.zip";
    for (const int pasv : {1, 0}) {
        SCOPED_TRACE(pasv);
        article.post.FTPpasv = pasv;
        fs::remove_all(root.path() / "up");
        log.clear();
        ASSERT_TRUE(Upload()) << log;
        EXPECT_EQ(ReadFile(root.path() / "up/img/202403/a.jpg"), "picture-a");
        EXPECT_EQ(ReadFile(root.path() / "up/img/202403/b.zip"), "archive-b");
        EXPECT_TRUE(Logged("状态：FTP上传开始"));
        EXPECT_TRUE(Logged("执行：开始上传文件:\r\n      " + (local.path() / "b.zip").string()));
        EXPECT_TRUE(Logged("状态：成功上传文件为：\r\n      /up/img/202403/a.jpg (9 字节)"));
        EXPECT_FALSE(Logged("secret-pw"));
    }
    EXPECT_EQ(worker.Job().file_list, "");
    EXPECT_FALSE(busy.load());
    EXPECT_EQ(top_progress, 100);
}

TEST_F(FtpUpload, ExistingRemoteFiles) {
    struct Case {
        std::vector<std::string> server;
        std::string remote;
        std::string expected_line;
    };
    const Case cases[] = {
        {{}, "0123456789", "状态：文件已存在"},
        {{}, "01234", "状态：成功上传文件为：\r\n      /up/img/202403/f.bin (5 字节)"},
        {{}, "0123456789-longer", "状态：成功上传文件为：\r\n      /up/img/202403/f.bin (10 字节)"},
        {{"--no-size"}, "01234", "状态：成功上传文件为：\r\n      /up/img/202403/f.bin (10 字节)"},
    };
    local.Write("f.bin", "0123456789");
    article.file_list = "f.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected_line);
        std::vector<std::string> extra{"--user", "u:secret-pw:elradfmw"};
        extra.insert(extra.end(), c.server.begin(), c.server.end());
        Serve(extra);
        fs::create_directories(root.path() / "up/img/202403");
        root.Write("up/img/202403/f.bin", c.remote);
        log.clear();
        ASSERT_TRUE(Upload()) << log;
        EXPECT_TRUE(Logged(c.expected_line)) << log;
        EXPECT_EQ(ReadFile(root.path() / "up/img/202403/f.bin"), "0123456789");
        EXPECT_EQ(Logged("状态：开始续传文件"), c.server.empty() && c.remote == "01234");
    }
}

TEST_F(FtpUpload, InvalidFilesAreSkippedAndDeletedAfterUpload) {
    Serve({"--user", "u:secret-pw:elradfmw"});
    local.Write("ok.txt", "ok");
    local.Write("empty.txt", "");
    article.file_list = "ok.txt,missing.txt,empty.txt";
    plan.deldownfile = true;
    ASSERT_TRUE(Upload()) << log;
    EXPECT_EQ(ReadFile(root.path() / "up/img/202403/ok.txt"), "ok");
    EXPECT_FALSE(fs::exists(local.path() / "ok.txt"));
    EXPECT_NE(log.find("提示：文件无效\n"), std::string::npos);
}

TEST_F(FtpUpload, ReadOnlyParentFailsAfterEveryAttempt) {
    Serve({"--user", "u:secret-pw:elr"});
    local.Write("a.txt", "a");
    article.file_list = "a.txt";
    EXPECT_FALSE(Upload());
    EXPECT_TRUE(Logged("状态：FTP目录 up 访问失败，尝试重新访问")) << log;
    EXPECT_TRUE(Logged("状态：FTP目录访问失败，请检查是否有该目录创建、访问权限"));
    EXPECT_EQ(worker.Job().file_list, "");

    plan.forcepost = true;
    EXPECT_TRUE(Upload());
}

TEST_F(FtpUpload, WrongPasswordAndNothingToDo) {
    Serve({"--user", "u:other:elradfmw"});
    local.Write("a.txt", "a");
    article.file_list = "a.txt";
    EXPECT_FALSE(Upload());
    EXPECT_TRUE(Logged("错误：FTP连接失败"));
    EXPECT_FALSE(Logged("secret-pw"));

    log.clear();
    article.post.FTP = false;
    EXPECT_TRUE(Upload());
    EXPECT_EQ(log, "");
}

TEST_F(FtpUpload, StalledDataChannelFailsAndTheModeSwitches) {
    Serve({"--user", "u:secret-pw:elradfmw", "--stall"});
    settings.readtimeout = 1;
    article.post.FTPpasv = 2;
    local.Write("a.txt", "abc");
    article.file_list = "a.txt";
    EXPECT_FALSE(Upload());
    EXPECT_TRUE(Logged("错误：附件FTP上传失败")) << log;
    EXPECT_TRUE(Logged("状态：FTP尝试更换连接模式为PORT重新上传附件")) << log;
    EXPECT_EQ(worker.Job().file_list, "a.txt");
    EXPECT_TRUE(worker.Idle());
}

TEST_F(FtpUpload, SilenceBeyondTheTimeOutCancelsTheRun) {
    Serve({"--user", "u:secret-pw:elradfmw", "--stall"});
    local.Write("a.txt", "abc");
    article.file_list = "a.txt";
    // The engine's tick has counted more silent seconds than the time-out allows.
    control.pump = [this] {
        if (Logged("执行：开始上传文件")) idle = settings.readtimeout + 1;
    };
    EXPECT_FALSE(Upload());
    EXPECT_TRUE(Logged("状态：FTP连接超时")) << log;
    EXPECT_TRUE(worker.Idle());
}

TEST_F(FtpUpload, StopEndsTheRun) {
    Serve({"--user", "u:secret-pw:elradfmw", "--stall"});
    local.Write("a.txt", "abc");
    article.file_list = "a.txt";
    // Stop once the worker waits on the stalled transfer.
    control.pump = [this] {
        if (Logged("执行：开始上传文件")) stop = true;
    };
    EXPECT_FALSE(Upload());
    EXPECT_TRUE(Logged("状态：运行中止")) << log;
}

TEST_F(FtpUpload, ThroughSocks5) {
    Serve({"--user", "u:secret-pw:elradfmw"});
    const auto socks = gwtest::StartPeerOnFreePort([](int port) {
        return std::vector<std::string>{"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "bob", "-P", "pw"};
    });
    ASSERT_TRUE(socks->running()) << socks->error();
    const int port = socks->port();
    article.post.ftpisproxy = 2;
    article.post.ftpproxyurl = "127.0.0.1";
    article.post.ftpproxyport = port;
    article.post.ftpproxyuser = " bob ";
    article.post.ftpproxypwd = "pw";
    article.post.FTPpasv = 0;  // a proxy allows passive data connections only
    local.Write("a.txt", "via socks");
    article.file_list = "a.txt";
    ASSERT_TRUE(Upload()) << log;
    EXPECT_EQ(ReadFile(root.path() / "up/img/202403/a.txt"), "via socks");
}

TEST_F(FtpUpload, ThroughAnHttpProxyTunnel) {
    Serve({"--user", "u:secret-pw:elradfmw"});
    gwtest::TempFolder proxy_folder;
    const auto proxy = gwtest::StartPeerOnFreePort([&proxy_folder](int port) {
        const auto config = proxy_folder.Write("tinyproxy.conf", "Port " + std::to_string(port) +
                                                                     "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                                                                     "Allow 127.0.0.1\nBasicAuth alice s3cret\n");
        return std::vector<std::string>{"tinyproxy", "-d", "-c", config.string()};
    });
    ASSERT_TRUE(proxy->running()) << proxy->error();
    const int port = proxy->port();
    article.post.ftpisproxy = 1;
    article.post.ftpproxyurl = "127.0.0.1";
    article.post.ftpproxyport = port;
    article.post.ftpproxyuser = "alice";
    article.post.ftpproxypwd = "s3cret";
    local.Write("a.txt", "via tunnel");
    article.file_list = "a.txt";
    ASSERT_TRUE(Upload()) << log;
    EXPECT_EQ(ReadFile(root.path() / "up/img/202403/a.txt"), "via tunnel");
}

}  // namespace
