/*
 * Keeps one help window in a function-local QPointer. ShowHelp builds it on first use, or again
 * after a close has deleted it, and otherwise only swaps its title and text. MakeHelpButton wires
 * a "?" button to ShowHelp with a fixed title and text.
 */
#include "ui/help_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace gw::ui {

void ShowHelp(QWidget* from, const QString& title, const QString& text) {
    // Shared by the rule windows, which come and go; it belongs to none of them.
    static QPointer<QWidget> window;
    // WA_DeleteOnClose makes a close delete the window, which nulls the QPointer, so the next call
    // builds and places it afresh.
    if (!window) {
        window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName("frm_help");
        window->setWindowTitle("Help");
        auto* header = new QLabel(window);
        header->setObjectName("helptitle");
        header->setStyleSheet("font-weight: bold");
        auto* body = new QPlainTextEdit(window);
        body->setObjectName("helptext");
        body->setReadOnly(true);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(header);
        layout->addWidget(body, 1);
        window->resize(360, 420);
        // Placement happens only at creation, on the calling widget's screen or else the primary
        // one: the 360-wide window's right edge meets the available area's right edge.
        QScreen* screen = from && from->screen() ? from->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            window->move(area.right() - window->width(), area.top());
        }
    }
    // Found by the object names set at creation.
    window->findChild<QLabel*>("helptitle")->setText(title);
    window->findChild<QPlainTextEdit*>("helptext")->setPlainText(text);
    window->show();
    window->raise();
}

QToolButton* MakeHelpButton(QWidget* parent, const QString& title, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setText("?");
    button->setToolTip(title);
    button->setProperty("helpTitle", title);
    // The button is the connection's context, so the connection ends when the button is destroyed.
    QObject::connect(button, &QToolButton::clicked, button, [button, title, text] { ShowHelp(button, title, text); });
    return button;
}

}  // namespace gw::ui
