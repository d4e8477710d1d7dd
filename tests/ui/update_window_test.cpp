// gwrs's update window against a local update server, through its controls' object names.
#include "ui/update_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <signal.h>
#include <sys/wait.h>

#include <clocale>

#include "store/ini_file.h"
#include "support/spawn.h"
#include "ui/message_service.h"
#include "support/temp_folder.h"
#include "support/update_server.h"

namespace {

namespace fs = std::filesystem;
using gwtest::ReadFile;

class UpdateWindowTest : public ::testing::Test {
protected:
    // Resets the message answerer after each test, so a lambda that captures locals of a finished
    // test is never called by the next one.
    void TearDown() override { gw::ui::SetMessageAnswerer({}); }

    // A list whose file must not be installed while the main program runs.
    void PublishUmodList() {
        // The one file carries umod="1", and the list's version 20001 stays above the 20000 that
        // SetUp writes, so the window still sees it as newer.
        const std::string list =
            "<?xml version=\"1.0\"?>\n<main><update ver=\"20001\"><title>V</title><downfiles>" +
            gwtest::FileElement(server_.Url("files/notes.txt"), "name=\"notes.txt\" umod=\"1\"", "notes v2\n") +
            "</downfiles></update></main>";
        // Both keys are replaced, overriding the list SetUp published; the signature is made over
        // exactly the stored text, so the list and its .sig must change together.
        server_.files["gw26/list.xml"] = list;
        server_.files["gw26/list.xml.sig"] = key_.Sign(list);
    }

    void SetUp() override {
        // Sets a UTF-8 locale for the whole process before any file or setting is written.
        std::setlocale(LC_ALL, "C.UTF-8");
        folder_.Write("gleanwright", "main v1\n");
        // The INI in the folder gives the window the installed version 20000, the server's base
        // address and the key that checks the list's signature.
        const fs::path ini = gw::store::IniPath(folder_.path());
        gw::store::IniWriteString(ini, "product", "ver", "20000");
        gw::store::IniWriteString(ini, "update", "base", server_.Url(""));
        gw::store::IniWriteString(ini, "update", "public_key", key_.PublicBase64());
        // The served content equals the third argument passed to FileElement for the same file in
        // the list below.
        server_.files["files/notes.txt"] = "notes v2\n";
        const std::string list =
            "<?xml version=\"1.0\"?>\n<main><update ver=\"20001\"><title>Version 20001</title><date>2026-12-01</date>"
            "<log>fixes</log><downfiles>" +
            gwtest::FileElement(server_.Url("files/notes.txt"), "name=\"notes.txt\"", "notes v2\n") +
            "</downfiles></update></main>";
        server_.files["gw26/list.xml"] = list;
        server_.files["gw26/list.xml.sig"] = key_.Sign(list);
        // In this mode the window checks and then waits for the button before it installs, as the
        // first test asserts.
        command_.mode = gw::updater::ProgramUpdateMode;
        command_.main_program = (folder_.path() / "gleanwright").string();
        command_.channel = "gw26";
    }

    template <typename T>
    T* Find(gw::ui::UpdateWindow& window, const char* name) {
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot stand in a function that
        // returns a value; the failure names the object sought.
        T* found = window.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    gwtest::TempFolder folder_;
    gwtest::UpdateServer server_;
    gwtest::SigningKey key_;
    gw::updater::UpdaterCommand command_;
};

TEST_F(UpdateWindowTest, ShowsTheNewVersionAndInstallsItOnTheButton) {
    gw::ui::UpdateWindow window(command_, folder_.path());
    EXPECT_EQ(window.windowTitle(), "GW更新");
    // RunCheck does its work before returning, so the assertions below see the list's result at
    // once.
    window.RunCheck();
    auto* update = Find<QPushButton>(window, "btn_update");
    EXPECT_TRUE(Find<QTextEdit>(window, "rlog")->toPlainText().contains("Version 20001"));
    EXPECT_FALSE(Find<QWidget>(window, "pan_pb")->isHidden());
    // The counter reads done/total: none of the list's single file is installed yet.
    EXPECT_EQ(Find<QLabel>(window, "lab_pb")->text(), "0/1");
    EXPECT_EQ(update->property("tag").toInt(), gw::ui::UpdateWindow::TagInstall);
    EXPECT_TRUE(update->isEnabled());
    EXPECT_FALSE(fs::exists(folder_.path() / "notes.txt")) << "mode 2 waits for the user";

    // The click installs before it returns; the file is read straight after.
    update->click();
    EXPECT_EQ(ReadFile(folder_.path() / "notes.txt"), "notes v2\n");
    EXPECT_EQ(Find<QLabel>(window, "Lab_msg")->text(), "更新完成");
    EXPECT_EQ(Find<QLabel>(window, "lab_pb")->text(), "1/1");
    EXPECT_EQ(update->text(), "启动主程序");
    EXPECT_EQ(update->property("tag").toInt(), gw::ui::UpdateWindow::TagStartMain);
    EXPECT_EQ(Find<QPushButton>(window, "btn_cancel")->text(), "关闭");
}

TEST_F(UpdateWindowTest, AnUnsignedListIsRefusedWithARetry) {
    // Only the signature is removed; the list itself is still served.
    server_.files.erase("gw26/list.xml.sig");
    gw::ui::UpdateWindow window(command_, folder_.path());
    window.RunCheck();
    // The log holds the refusal alone, not the list's title or notes.
    EXPECT_EQ(Find<QTextEdit>(window, "rlog")->toPlainText(), "更新列表的签名无效，不安装更新");
    auto* update = Find<QPushButton>(window, "btn_update");
    EXPECT_EQ(update->text(), "重试");
    EXPECT_EQ(update->property("tag").toInt(), gw::ui::UpdateWindow::TagRetry);
    // A refused list leaves the progress panel hidden.
    EXPECT_TRUE(Find<QWidget>(window, "pan_pb")->isHidden());
    EXPECT_FALSE(fs::exists(folder_.path() / "notes.txt"));
}

TEST_F(UpdateWindowTest, NothingNewerHidesTheUpdateButton) {
    // The installed version now equals the list's 20001, so nothing counts as newer.
    gw::store::IniWriteString(gw::store::IniPath(folder_.path()), "product", "ver", "20001");
    gw::ui::UpdateWindow window(command_, folder_.path());
    window.RunCheck();
    EXPECT_EQ(Find<QTextEdit>(window, "rlog")->toPlainText(), "无可用更新");
    EXPECT_TRUE(Find<QPushButton>(window, "btn_update")->isHidden());
}

// The main program still runs: the user is asked to close it, and may cancel.
TEST_F(UpdateWindowTest, ARunningMainProgramIsClosedByTheUserFirst) {
    // Replaces SetUp's list with the one whose file carries umod="1".
    PublishUmodList();
    // The first pass answers the question with cancel, the second kills the process and answers
    // OK.
    for (const bool close_it : {false, true}) {
        SCOPED_TRACE(close_it ? "closed" : "cancelled");
        // A child process running sleep; its pid and executable path are handed to the window as
        // the main program's.
        const pid_t main_pid = gwtest::SpawnChild({"sleep", "60"}, {}, true);
        ASSERT_GT(main_pid, 0);
        std::error_code ec;
        gw::updater::UpdaterCommand command = command_;
        command.process_id = main_pid;
        // Read through /proc so the path given is the child's actual executable.
        command.main_program = fs::read_symlink("/proc/" + std::to_string(main_pid) + "/exe", ec).string();
        int asked = 0;
        gw::ui::SetMessageAnswerer([&](const gw::ui::MessageRequest& request) {
            ++asked;
            EXPECT_EQ(request.text, "请先关闭GW主程序，关闭后点确定继续更新");
            // The child is killed before the answer returns, so it is gone when the window goes on
            // after OK.
            if (close_it) kill(main_pid, SIGKILL);
            // The first field is the OK or cancel answer; no text goes back.
            return gw::ui::MessageAnswer{close_it, {}};
        });
        gw::ui::UpdateWindow window(command, folder_.path());
        window.RunCheck();
        Find<QPushButton>(window, "btn_update")->click();
        // The window asks exactly once in both passes.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Find<QLabel>(window, "Lab_msg")->text(), close_it ? "更新完成" : "更新已经取消");
        EXPECT_EQ(fs::exists(folder_.path() / "notes.txt"), close_it);
        // Killing again after the window is done ends the child in the cancelled pass; waitpid
        // reaps it so no zombie is left for the next pass.
        kill(main_pid, SIGKILL);
        waitpid(main_pid, nullptr, 0);
    }
}

}  // namespace
