#pragma once
// "基本设置" (Tfrm_base): the one row of table base, the two restart thresholds of the INI file
// and the start with the desktop session. Nothing is written before "确定", except the user
// agent that "获取本机UserAgent" copies in.
#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/connection.h"
#include "store/settings.h"

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;

namespace gw::ui {

class FieldBinder;
class BaseRow;

inline constexpr const char* kAutostartRefused = "当前设置需要管理员权限才能应用，请以管理员身份重新运行本程序";

class BaseSettingsWindow : public QDialog {
    Q_OBJECT
public:
    // autostart_command: the program and its arguments for the start with the desktop session.
    BaseSettingsWindow(store::Connection& db, store::Settings& settings, std::filesystem::path ini,
                       std::vector<std::string> autostart_command, QWidget* parent = nullptr);
    ~BaseSettingsWindow() override;

    // "确定": refuses a number out of its range; otherwise writes the row, reloads the settings,
    // writes the thresholds and the start entry, and closes.
    void Confirm();
    // "获取本机UserAgent": the embedded browser's user agent into the memo and the row.
    void TakeBrowserUserAgent();
    void done(int result) override;

private:
    void BuildLayout();
    QWidget* BuildWorkGroup();
    QWidget* BuildProxyGroup();
    void ShowProxyKind();
    bool SaveRow();
    void ReloadSettings();

    store::Connection& db_;
    store::Settings& settings_;
    std::filesystem::path ini_;
    std::vector<std::string> autostart_command_;
    std::unique_ptr<BaseRow> row_;
    FieldBinder* binder_ = nullptr;
    QLineEdit* accerr_ = nullptr;
    QLineEdit* reboot_ = nullptr;
    QButtonGroup* isproxy_ = nullptr;
    std::vector<QWidget*> proxy_fields_;
    QPlainTextEdit* userAgent_ = nullptr;
};

}  // namespace gw::ui
