// A message box armed to close by itself: its caption counts the seconds down, it closes when the
// time is up, and its own caption comes back.
#include "ui/timed_close.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <chrono>

namespace gw::ui {
namespace {

TEST(CloseMessageAfterTest, TheNextBoxClosesCountingDown) {
    // Armed first, as the lock item does: the box is made when it is shown.
    CloseMessageAfter(1500, true);
    QMessageBox box(QMessageBox::Information, "提示", "软件配置窗口已经锁定");
    QStringList captions;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!captions.contains(box.windowTitle())) captions << box.windowTitle();
    });
    watch.start(50);
    // Should the watch not work, the box still ends.
    QTimer::singleShot(8000, &box, &QMessageBox::reject);
    const auto began = std::chrono::steady_clock::now();
    box.exec();
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_GE(took, std::chrono::milliseconds(1400));
    EXPECT_LT(took, std::chrono::milliseconds(6000));
    EXPECT_TRUE(captions.contains("提示  2")) << captions.join(" | ").toStdString();
    EXPECT_TRUE(captions.contains("提示  1")) << captions.join(" | ").toStdString();
    EXPECT_EQ(box.windowTitle(), "提示");
}

TEST(CloseMessageAfterTest, NoNewWindowEndsTheWatch) {
    CloseMessageAfter(200, false);
    // Nothing was shown: a box shown later is not closed by the old watch.
    QEventLoop wait;
    QTimer::singleShot(300, &wait, &QEventLoop::quit);
    wait.exec();
    QMessageBox box(QMessageBox::Information, "提示", "later");
    bool closed_by_test = false;
    QTimer::singleShot(700, &box, [&] {
        closed_by_test = true;
        box.reject();
    });
    box.exec();
    EXPECT_TRUE(closed_by_test);
}

}  // namespace
}  // namespace gw::ui
