#pragma once
// The update window of gwrs (Tfrm_update): the log of what each newer version brings, the
// progress of the installation, and one button whose tag says what it does next.
#include <QDialog>

#include <atomic>
#include <filesystem>
#include <memory>

#include "updater/command_line.h"
#include "updater/update_run.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace gw::ui {

class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    // What the update button does next (its "tag" property).
    enum ButtonTag { TagInstall = 0, TagRetry = 1, TagStartMain = 2 };

    UpdateWindow(const updater::UpdaterCommand& command, std::filesystem::path folder, QWidget* parent = nullptr);
    ~UpdateWindow() override;

    // Reads the list and shows what is new; what follows depends on the mode.
    void RunCheck();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnUpdateButton();
    void Install();
    void SetUpdateButton(const QString& text, ButtonTag tag);
    void ShowMessage(const QString& text);
    void ShowStatus(const QString& text);
    void AppendLog(const QString& text, const QColor& colour);

    updater::UpdaterCommand command_;
    std::filesystem::path folder_;
    std::unique_ptr<updater::UpdateSession> session_;
    std::atomic<bool> closing_{false};
    bool checking_ = false;
    int entry_lines_ = 0;

    QTextEdit* rlog_;
    QWidget* pan_pb_;
    QLabel* lab_pb_;
    QLabel* lab_msg_;
    QProgressBar* pbar_;
    QPushButton* btn_update_;
    QPushButton* btn_cancel_;
};

}  // namespace gw::ui
