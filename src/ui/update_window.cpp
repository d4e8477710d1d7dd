/*
 * Drives an update run through a window. RunCheck builds an UpdateSession whose hooks write into
 * the log, the status label, the file counter and the progress bar, and then checks for newer
 * versions. The single update button carries a ButtonTag property, and OnUpdateButton dispatches
 * on it to install, check again or start the main program. In automatic mode a ready check
 * installs at once and, when installation completes, starts the main program and closes. Closing
 * sets closing_, which the session sees through its stop hook.
 */
#include "ui/update_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/message_service.h"

namespace gw::ui {

namespace {

QLabel* NamedLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

// A fixed-size dialog that stays above other windows and has only the system menu and close button
// in its frame.
UpdateWindow::UpdateWindow(const updater::UpdaterCommand& command, std::filesystem::path folder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      command_(command),
      folder_(std::move(folder)) {
    setObjectName("Tfrm_update");
    setWindowTitle("GW更新");
    resize(360, 264);

    rlog_ = new QTextEdit(this);
    rlog_->setObjectName("rlog");
    rlog_->setReadOnly(true);

    // The progress panel stays hidden until a check finds an installable update.
    pan_pb_ = new QWidget(this);
    pan_pb_->setObjectName("pan_pb");
    lab_pb_ = NamedLabel("lab_pb", "0", pan_pb_);
    lab_msg_ = NamedLabel("Lab_msg", "", pan_pb_);
    pbar_ = new QProgressBar(pan_pb_);
    pbar_->setObjectName("PBar");
    pbar_->setRange(0, 100);
    auto* counts = new QHBoxLayout;
    counts->addWidget(new QLabel("进度：", pan_pb_));
    counts->addWidget(lab_pb_);
    counts->addWidget(lab_msg_, 1);
    auto* progress = new QVBoxLayout(pan_pb_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->addLayout(counts);
    progress->addWidget(pbar_);
    pan_pb_->hide();

    btn_update_ = new QPushButton("立即更新", this);
    btn_update_->setObjectName("btn_update");
    btn_cancel_ = new QPushButton("取消", this);
    btn_cancel_->setObjectName("btn_cancel");
    SetUpdateButton("立即更新", TagInstall);
    // SetUpdateButton always enables the button, so it is disabled again here until a check result
    // sets it.
    btn_update_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_update_);
    buttons->addWidget(btn_cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rlog_, 1);
    layout->addWidget(pan_pb_);
    layout->addLayout(buttons);

    connect(btn_update_, &QPushButton::clicked, this, &UpdateWindow::OnUpdateButton);
    connect(btn_cancel_, &QPushButton::clicked, this, &QDialog::close);
}

UpdateWindow::~UpdateWindow() = default;

void UpdateWindow::SetUpdateButton(const QString& text, ButtonTag tag) {
    btn_update_->setText(text);
    btn_update_->setProperty("tag", static_cast<int>(tag));
    btn_update_->setEnabled(true);
    btn_update_->setVisible(true);
}

void UpdateWindow::ShowMessage(const QString& text) {
    rlog_->setPlainText(text);
    lab_msg_->clear();
    // A session message replaces the whole log and turns the button into a retry.
    SetUpdateButton("重试", TagRetry);
}

void UpdateWindow::ShowStatus(const QString& text) {
    // A status keeps the log as it is, shows the text in red and also offers a retry.
    lab_msg_->setStyleSheet("color: red");
    lab_msg_->setText(text);
    SetUpdateButton("重试", TagRetry);
}

void UpdateWindow::AppendLog(const QString& text, const QColor& colour) {
    rlog_->setTextColor(colour);
    rlog_->append(text);
}

void UpdateWindow::RunCheck() {
    rlog_->clear();
    updater::UpdateRunHooks hooks;
    entry_lines_ = 0;
    checking_ = true;
    hooks.log = [this](const std::string& line) {
        // An entry shows as its title (blue), its date and its log; later lines are black.
        const bool title = checking_ && entry_lines_++ % 3 == 0;
        AppendLog(QString::fromStdString(line), title ? Qt::blue : Qt::black);
    };
    hooks.message = [this](const std::string& text) {
        // An empty message from the session clears the log instead of offering a retry.
        if (text.empty()) {
            rlog_->clear();
            return;
        }
        ShowMessage(QString::fromStdString(text));
    };
    hooks.status = [this](const std::string& text) { ShowStatus(QString::fromStdString(text)); };
    hooks.files = [this](int done, int total) { lab_pb_->setText(QString("%1/%2").arg(done).arg(total)); };
    hooks.progress = [this](int percent) { pbar_->setValue(percent); };
    // Lets the window handle clicks and repaints while the session works, so the cancel button can
    // reach closeEvent.
    hooks.pump = [] { QCoreApplication::processEvents(); };
    // The session reads the same atomic flag that closeEvent sets.
    hooks.stop = &closing_;
    hooks.ask_close_main = [this] {
        return AskOkCancel(this, "提示", "请先关闭GW主程序，关闭后点确定继续更新");
    };
    session_ = std::make_unique<updater::UpdateSession>(command_, folder_, hooks);

    // Check runs to completion here; title colouring ends when it returns, so later log lines are
    // all black.
    const updater::CheckResult result = session_->Check();
    checking_ = false;
    switch (result) {
        case updater::CheckResult::Failed:
        // Failed and NotInstallable leave the window as the hooks left it.
        case updater::CheckResult::NotInstallable:
            return;
        case updater::CheckResult::NoneNewer:
            rlog_->setPlainText("无可用更新");
            lab_msg_->clear();
            // With nothing newer the button is hidden; any later SetUpdateButton call makes it
            // visible again.
            btn_update_->hide();
            return;
        case updater::CheckResult::Ready:
            break;
    }
    lab_pb_->setText(QString("0/%1").arg(session_->total()));
    SetUpdateButton("立即更新", TagInstall);
    pbar_->reset();
    pan_pb_->show();
    // In automatic mode installation starts without a click. Only a successful Install sets
    // TagStartMain, so the tag check tells whether the main program should be started.
    if (command_.mode == updater::AutoUpdateMode) {
        btn_update_->setEnabled(false);
        Install();
        if (btn_update_->property("tag").toInt() == TagStartMain) {
            session_->StartMainProgram();
            close();
        }
    } else if (command_.mode == updater::ByHandMode) {
        lab_msg_->setStyleSheet("");
        lab_msg_->setText("更新前请关闭主程序和相关文件");
    }
}

void UpdateWindow::Install() {
    // Disabled while installing so that a second click cannot start another run; if installation
    // fails, it stays disabled unless a message or status hook re-enabled it as a retry.
    btn_update_->setEnabled(false);
    if (!session_->Install()) return;
    lab_msg_->setStyleSheet("color: blue");
    lab_msg_->setText("更新完成");
    btn_cancel_->setText("关闭");
    SetUpdateButton("启动主程序", TagStartMain);
}

void UpdateWindow::OnUpdateButton() {
    // The tag is read back as an int, so any other value falls to default and does nothing.
    switch (btn_update_->property("tag").toInt()) {
        case TagInstall:
            Install();
            break;
        case TagRetry:
            btn_update_->setEnabled(false);
            RunCheck();
            break;
        case TagStartMain:
            session_->StartMainProgram();
            close();
            break;
        default:
            break;
    }
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
    // Ends the waits and aborts the running request at its next event.
    closing_ = true;
    QDialog::closeEvent(event);
}

}  // namespace gw::ui
