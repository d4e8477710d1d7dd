/*
 * Shows the coloured output of one step test in a single window tracked by a file-level QPointer.
 * ShowInfoWindow reuses the visible window or makes and places a new one; the test attaches its
 * EngineState and writes lines through WriteTestLine. A close, OK, Esc, or deletion by
 * CloseInfoWindow each run EndTest, which stops the attached test once.
 */
#include "ui/info_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace gw::ui {
namespace {

// Null once the window is deleted; a closed window is only hidden until its deferred deletion and
// is still held here.
QPointer<InfoWindow> open_window;

QColor ColourOf(engine::TestColour colour) {
    switch (colour) {
        case engine::TestColour::black: return QColor(0, 0, 0);
        case engine::TestColour::blue: return QColor(0, 0, 255);
        case engine::TestColour::green: return QColor(0, 128, 0);
        case engine::TestColour::red: return QColor(255, 0, 0);
        case engine::TestColour::purple: return QColor(128, 0, 128);
        case engine::TestColour::teal: return QColor(0, 128, 128);
        case engine::TestColour::maroon: return QColor(128, 0, 0);
    }
    // Reached only for a value outside the listed cases.
    return QColor(0, 0, 0);
}

}  // namespace

InfoWindow::InfoWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("TFrm_info");
    setWindowTitle("信息窗");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* header = new QLabel("下栏显示步进式采集规则测试结果", this);
    header->setObjectName("info_header");
    pane_ = new QTextEdit(this);
    pane_->setObjectName("info_text");
    pane_->setReadOnly(true);
    pane_->setLineWrapMode(QTextEdit::NoWrap);
    auto* ok = new QPushButton("确定", this);
    ok->setObjectName("info_ok");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(pane_, 1);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(640, 360);
}

InfoWindow::~InfoWindow() { EndTest(); }

void InfoWindow::WriteTestLine(const std::string& text, engine::TestColour colour) {
    QString line = QString::fromUtf8(text);
    // CR is dropped so CR LF endings leave no stray characters in the pane.
    line.remove(QChar('\r'));
    QTextCursor cursor(pane_->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(ColourOf(colour));
    // A new block only after existing text, so the first line does not start with an empty one.
    if (!pane_->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(line, format);
    pane_->verticalScrollBar()->setValue(pane_->verticalScrollBar()->maximum());
}

QString InfoWindow::PlainText() const { return pane_->toPlainText(); }

void InfoWindow::EndTest() {
    // The fetch of a running test reads StopFlag at every transfer callback and gives up.
    if (!state_) return;
    state_->BusyFlag = false;
    state_->StopFlag = true;
    state_ = nullptr;
}

void InfoWindow::closeEvent(QCloseEvent* event) {
    EndTest();
    QDialog::closeEvent(event);
}

void InfoWindow::done(int result) {
    EndTest();
    QDialog::done(result);
}

// A closed window waits for its deletion; it no longer counts as open.
InfoWindow* OpenInfoWindow() { return open_window && open_window->isVisible() ? open_window.data() : nullptr; }

void CloseInfoWindow() {
    // Deleting runs the destructor, which ends any attached test.
    if (open_window) delete open_window.data();
}

InfoWindow* ShowInfoWindow(QWidget* owner) {
    if (OpenInfoWindow()) return open_window.data();
    // A hidden window awaiting deletion is not reused; it is replaced here and still deleted later
    // on its own.
    open_window = new InfoWindow(owner);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Bottom-left corner: the window's frame bottom is set on the available area's bottom.
        open_window->move(area.left(), area.bottom() - open_window->frameGeometry().height());
    }
    open_window->show();
    open_window->raise();
    return open_window.data();
}

}  // namespace gw::ui
