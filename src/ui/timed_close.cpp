/*
 * Closes the next window to appear after a set time. Arm records every top-level window that
 * exists now and starts a 100 ms timer. On the first tick the timer picks a visible, enabled
 * window that was not recorded. Later ticks close that window once the time is up, optionally
 * adding the whole seconds left to its caption. End stops the timer and puts the caption back.
 * Only one watch exists, so each arm replaces the one before.
 */
#include "ui/timed_close.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace gw::ui {
namespace {

// Polling interval; the first tick comes this long after Arm, which is when the target window is
// looked for.
constexpr int kTickMs = 100;

class CloseWatch : public QObject {
public:
    // End runs first, so an earlier watch still running gets its caption restored and the known
    // list starts empty; every window existing at this moment is then excluded from being the
    // target.
    void Arm(int milliseconds, bool countdown) {
        End();
        for (QWidget* window : QApplication::topLevelWidgets()) known_.emplace_back(window);
        limit_ms_ = milliseconds;
        countdown_ = countdown;
        first_tick_ = true;
        clock_.start();
        timer_.start(kTickMs);
    }

    CloseWatch() {
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    }

private:
    // A remembered window that has since been destroyed reads as null in its QPointer and so never
    // matches a live window.
    bool Known(const QWidget* window) const {
        for (const QPointer<QWidget>& known : known_)
            if (known == window) return true;
        return false;
    }

    // The window shown since the watch was armed: the modal or active one, else any new one.
    QWidget* NewWindow() const {
        // The active modal window is tried first, then the active window; windows that existed
        // when Arm ran are skipped in both passes.
        for (QWidget* candidate : {QApplication::activeModalWidget(), QApplication::activeWindow()})
            if (candidate && candidate->isVisible() && candidate->isEnabled() && !Known(candidate)) return candidate;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->isEnabled() && !Known(window)) return window;
        return nullptr;
    }

    void Tick() {
        if (first_tick_) {
            first_tick_ = false;
            target_ = NewWindow();
            // With no new window on the first tick the watch ends at once and nothing is closed.
            if (!target_) return End();
            caption_ = target_->windowTitle().left(500);
            // The time limit counts from this tick, when the window was found, not from Arm.
            clock_.restart();
            last_seconds_ = -1;
            return;
        }
        // A target that was closed, hidden, disabled or destroyed ends the watch without closing
        // anything.
        if (!target_ || !target_->isVisible() || !target_->isEnabled()) return End();
        const qint64 passed = clock_.elapsed();
        if (passed >= limit_ms_) {
            // A guarded copy is needed because End clears target_; the caption is restored before
            // the window is closed.
            QPointer<QWidget> target = target_;
            End();
            if (target) target->close();
            return;
        }
        if (!countdown_) return;
        // Rounds up, so the caption never shows 0 before closing: limit 3000 ms with 1900 ms
        // passed gives (1100 + 999) / 1000 = 2, and with 2100 ms passed gives 1.
        const int seconds = static_cast<int>((limit_ms_ - passed + 999) / 1000);
        // The caption is rewritten only when the shown number changes, not on every 100 ms tick.
        if (seconds == last_seconds_) return;
        last_seconds_ = seconds;
        target_->setWindowTitle(caption_ + "  " + QString::number(seconds));
    }

    // Also runs when nothing is armed: target_ is then null, and only the timer and the known list
    // are reset.
    void End() {
        timer_.stop();
        if (target_) target_->setWindowTitle(caption_);
        target_ = nullptr;
        known_.clear();
    }

    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<QPointer<QWidget>> known_;
    QPointer<QWidget> target_;
    QString caption_;
    qint64 limit_ms_ = 0;
    bool countdown_ = false;
    bool first_tick_ = false;
    int last_seconds_ = -1;
};

CloseWatch& Watch() {
    // Created on first use and never deleted, so the timer and its connection stay alive for the
    // rest of the program.
    static CloseWatch* watch = new CloseWatch;
    return *watch;
}

}  // namespace

void CloseMessageAfter(int milliseconds, bool countdown) { Watch().Arm(milliseconds, countdown); }

}  // namespace gw::ui
