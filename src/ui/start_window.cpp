/*
 * Implements the start panel. The constructor lays out one raised, centred label on a white,
 * fixed-size, frameless window that stays on top. ShowNow centres the window and paints it at
 * once. Engine host calls either change the label or queue log lines in lines_ for the main window
 * to show later.
 */
#include "ui/start_window.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "engine/start_checks.h"
#include "ui/message_service.h"

namespace gw::ui {

StartWindow::StartWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TFrm_start");
    setWindowTitle("Gleanwright launcher");
    setFixedSize(344, 55);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    panel_ = new QLabel(QString::fromUtf8(engine::kStartingText), this);
    panel_->setObjectName("Panel1");
    panel_->setAlignment(Qt::AlignCenter);
    panel_->setFrameShape(QFrame::Panel);
    panel_->setFrameShadow(QFrame::Raised);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
}

void StartWindow::ShowNow() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Moving the window's own centre onto the centre of the available area centres the 344 by
        // 55 window within the screen space that taskbars leave free.
        move(area.center() - rect().center());
    }
    show();
    raise();
    repaint();
    QCoreApplication::processEvents();
}

void StartWindow::WriteLog(engine::Pane pane, const std::string& text, engine::Colour colour) {
    lines_.push_back({pane, text, colour});
}

void StartWindow::Pump() { QCoreApplication::processEvents(); }

void StartWindow::ShowMessage(const std::string& text) { ShowInformation(this, QString::fromStdString(text)); }

void StartWindow::SetStatusText(const std::string& text) {
    panel_->setText(QString::fromStdString(text));
    // repaint paints the label at once, so the new text shows even while the start checks keep the
    // event loop from running.
    panel_->repaint();
}

}  // namespace gw::ui
