/*
 * Implements the base settings dialog. BaseRow holds the first row of table base and collects the
 * edited columns, and a FieldBinder ties the dialog's widgets to those columns. The two restart
 * thresholds are read from and written to the INI file separately. Confirm checks the ranges,
 * posts the row's changes, rereads the row, reloads the shared Settings, writes the thresholds and
 * adds or removes the autostart entry before accepting. Every close, Cancel included, passes
 * through done, which reloads Settings from the database.
 */
#include "ui/base_settings_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <exception>
#include <iostream>
#include <optional>

#include "platform/autostart.h"
#include "store/ini_file.h"
#include "store/item_row.h"
#include "ui/browser_window.h"
#include "ui/dialog_buttons.h"
#include "ui/field_binder.h"
#include "ui/message_service.h"

namespace gw::ui {

// The first row of base as the window holds it, with the columns edited since it was read.
class BaseRow : public BoundRow {
public:
    // The row is read at construction, so HasRow is known before the binder first loads.
    explicit BaseRow(store::Connection& db) : db_(db) { Read(); }

    void Read() {
        // The row and any pending changes are dropped first, so an empty table leaves HasRow false
        // instead of keeping a stale row.
        row_.reset();
        changes_.clear();
        auto first = db_.Query("select id from base order by id limit 1");
        // Only the row with the lowest id is used.
        if (first.Next()) row_ = store::ReadItemRow(db_, "base", first.Int64(0));
    }
    // Writes the edited columns; throws StoreError.
    void Post() {
        // With no row or no edits, nothing is written, so an unchanged dialog makes no store call.
        if (!row_ || changes_.empty()) return;
        store::WriteItemFields(db_, "base", row_->id, changes_);
        // The changes are cleared only after the write returns; if it throws, they stay pending
        // for the next Post.
        changes_.clear();
    }

    bool HasRow() const override { return row_.has_value(); }
    store::FieldValue Field(std::string_view column) const override {
        return row_ ? row_->Value(column) : store::FieldValue{};
    }
    void SetField(std::string_view column, store::FieldValue value) override {
        // Without a row, an edit is dropped entirely: it is neither kept in the values nor
        // recorded as a change.
        if (!row_) return;
        // Every column whose name matches case-insensitively gets the new value, so the in-memory
        // row shows the edit before Post.
        for (std::size_t i = 0; i < row_->columns.size(); ++i)
            if (QString::fromStdString(row_->columns[i]).compare(QString::fromUtf8(column.data(), column.size()),
                                                                 Qt::CaseInsensitive) == 0)
                row_->values[i] = value;
        // The change list is matched exactly and keeps one entry per column name: setting
        // delaytime to 5 and then to 7 leaves a single change, 7.
        for (auto& change : changes_) {
            if (change.first == column) {
                change.second = std::move(value);
                return;
            }
        }
        changes_.emplace_back(std::string(column), std::move(value));
    }

private:
    store::Connection& db_;
    std::optional<store::ItemRow> row_;
    store::FieldChanges changes_;
};

namespace {

constexpr const char* kTrymaxHint = "在进行采集网页、下载文件或上传文件等网络操作时，当操作失败时的重试次数";
constexpr const char* kRestartHint = "设为0则不自动重启，访问失败不计重试次数，本功能仅在自动工作时生效；";
constexpr const char* kProxyGetHint = "启用本选项时，代理设置仅在采集网页时使用，发布时不使用代理设置。";

// This only narrows the edit; the range comes from the binder, or from a validator that the caller
// adds.
QLineEdit* NumberEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMaximumWidth(80);
    return edit;
}

QCheckBox* Check(const char* name, const char* caption) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

// A caption, the edit and a unit on one row of the grid.
void AddNumberRow(QGridLayout* grid, int row, const char* caption, QLineEdit* edit, const char* unit) {
    grid->addWidget(new QLabel(caption), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(new QLabel(unit), row, 2);
}

QPlainTextEdit* Memo(const char* name) {
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(name);
    // Tab moves the focus instead of inserting a tab character.
    memo->setTabChangesFocus(true);
    return memo;
}

QGroupBox* MemoGroup(const char* caption, QPlainTextEdit* memo, QWidget* extra = nullptr) {
    auto* group = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(memo);
    // An optional widget, such as the user-agent button, sits right-aligned under the memo.
    if (extra) layout->addWidget(extra, 0, Qt::AlignRight);
    return group;
}

}  // namespace

BaseSettingsWindow::BaseSettingsWindow(store::Connection& db, store::Settings& settings, std::filesystem::path ini,
                                       std::vector<std::string> autostart_command, QWidget* parent)
    : QDialog(parent),
      db_(db),
      settings_(settings),
      ini_(std::move(ini)),
      autostart_command_(std::move(autostart_command)),
      row_(std::make_unique<BaseRow>(db)) {
    setObjectName("Tfrm_base");
    setWindowTitle("基本设置");
    setModal(true);
    // The binder must exist before BuildLayout, which registers each widget with it.
    binder_ = new FieldBinder(this, *row_);
    BuildLayout();
    // Load runs after BuildLayout so every bound widget receives the row's values; ShowProxyKind
    // then reads the loaded radio choice.
    binder_->Load();
    ShowProxyKind();
    // Unreadable thresholds leave 0 in the edits.
    accerr_->setText(QString::number(store::IniReadInteger(ini_, "base", "accerr", 0)));
    reboot_->setText(QString::number(store::IniReadInteger(ini_, "base", "reboot", 0)));
}

BaseSettingsWindow::~BaseSettingsWindow() = default;

void BaseSettingsWindow::BuildLayout() {
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(BuildWorkGroup());
    left->addWidget(BuildProxyGroup());
    left->addStretch(1);
    columns->addLayout(left);

    auto* right = new QVBoxLayout;
    QPlainTextEdit* trojan = Memo("Trojancode");
    binder_->BindMemo(trojan, "Trojancode");
    right->addWidget(MemoGroup("电信劫持HTTP特征码", trojan));
    userAgent_ = Memo("userAgent");
    binder_->BindMemo(userAgent_, "userAgent");
    auto* take_agent = new QPushButton("获取本机UserAgent");
    take_agent->setObjectName("Btn_useragent");
    connect(take_agent, &QPushButton::clicked, this, &BaseSettingsWindow::TakeBrowserUserAgent);
    right->addWidget(MemoGroup("UserAgent", userAgent_, take_agent));
    QPlainTextEdit* language = Memo("acceptlan");
    binder_->BindMemo(language, "acceptlan");
    right->addWidget(MemoGroup("支持语言（Accept-Language）", language));
    columns->addLayout(right, 1);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &BaseSettingsWindow::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(columns, 1);
    outer->addWidget(buttons);
}

QWidget* BaseSettingsWindow::BuildWorkGroup() {
    auto* group = new QGroupBox("工作参数");
    auto* layout = new QVBoxLayout(group);
    // Each entry's column serves both as the widget's object name and as the bound column.
    const struct {
        const char* column;
        const char* caption;
    } checks[] = {{"isloginrun", "开机自动运行GW"},     {"ismini", "启动后最小化"},
                  {"isauto", "GW启动后自动工作"},       {"autoupdate", "启用自动更新"},
                  {"istrimrule", "忽略规则首尾空白字符"}};
    for (const auto& check : checks) {
        QCheckBox* box = Check(check.column, check.caption);
        binder_->BindCheck(box, check.column);
        layout->addWidget(box);
    }

    auto* grid = new QGridLayout;
    QLineEdit* delaytime = NumberEdit("delaytime");
    binder_->BindNumber(delaytime, "delaytime", 0, 99999, 1);
    AddNumberRow(grid, 0, "方案执行间隔时间:", delaytime, "秒");
    QLineEdit* readtimeout = NumberEdit("readtimeout");
    binder_->BindNumber(readtimeout, "readtimeout", 0, 99999, 1);
    AddNumberRow(grid, 1, "访问网络超时时间:", readtimeout, "秒");
    QLineEdit* trymax = NumberEdit("trymax");
    binder_->BindNumber(trymax, "trymax", 0, 99, 1);
    trymax->setToolTip(kTrymaxHint);
    AddNumberRow(grid, 2, "访问网络重试次数:", trymax, "次");
    // The thresholds live in the INI file, not in the row: the same digits-only rule by hand.
    accerr_ = NumberEdit("accerr");
    reboot_ = NumberEdit("reboot");
    for (QLineEdit* edit : {accerr_, reboot_}) {
        // Allows up to five digits, and an empty edit; on save, an empty edit becomes 0 through
        // toInt.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), edit));
        edit->setMaxLength(5);
        edit->setToolTip(kRestartHint);
    }
    AddNumberRow(grid, 3, "访问网页失败", accerr_, "次后自动重启GW");
    AddNumberRow(grid, 4, "GW运行", reboot_, "小时后自动重启");
    // The empty fourth column takes the spare width, keeping caption, edit and unit at their
    // natural sizes.
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    return group;
}

QWidget* BaseSettingsWindow::BuildProxyGroup() {
    auto* group = new QGroupBox("代理设置");
    auto* layout = new QVBoxLayout(group);
    isproxy_ = new QButtonGroup(group);
    isproxy_->setObjectName("isproxy");
    const char* kinds[] = {"不使用代理服务器", "启用HTTP代理服务器", "启用Socket5代理服务器"};
    // Button ids 0 to 2 are the isproxy values bound to the row; id 0 means no proxy.
    for (int id = 0; id < 3; ++id) {
        auto* button = new QRadioButton(kinds[id]);
        button->setObjectName(QString("isproxy_%1").arg(id));
        isproxy_->addButton(button, id);
        layout->addWidget(button);
    }
    binder_->BindButtons(isproxy_, "isproxy");
    // Only the newly checked button acts, so one change of choice re-evaluates the fields once,
    // not twice.
    connect(isproxy_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) ShowProxyKind();
    });

    auto* grid = new QGridLayout;
    auto* proxyurl = new QLineEdit;
    proxyurl->setObjectName("proxyurl");
    proxyurl->setMaxLength(200);
    binder_->BindText(proxyurl, "proxyurl");
    grid->addWidget(new QLabel("代理服务器地址:"), 0, 0);
    grid->addWidget(proxyurl, 0, 1);
    QLineEdit* proxyport = NumberEdit("proxyport");
    binder_->BindNumber(proxyport, "proxyport", 1, 99999, 80);
    grid->addWidget(new QLabel("端口:"), 0, 2);
    grid->addWidget(proxyport, 0, 3);
    auto* proxyuser = new QLineEdit;
    proxyuser->setObjectName("proxyuser");
    proxyuser->setMaxLength(100);
    binder_->BindText(proxyuser, "proxyuser");
    grid->addWidget(new QLabel("代理用户:"), 1, 0);
    grid->addWidget(proxyuser, 1, 1);
    auto* proxypwd = new QLineEdit;
    proxypwd->setObjectName("proxypwd");
    proxypwd->setMaxLength(100);
    proxypwd->setEchoMode(QLineEdit::Password);
    binder_->BindText(proxypwd, "proxypwd");
    grid->addWidget(new QLabel("代理密码:"), 1, 2);
    grid->addWidget(proxypwd, 1, 3);
    layout->addLayout(grid);
    QCheckBox* proxyget = Check("proxyget", "仅用于采集");
    proxyget->setToolTip(kProxyGetHint);
    binder_->BindCheck(proxyget, "proxyget");
    layout->addWidget(proxyget);
    // These four are enabled and disabled together by ShowProxyKind; the proxyget check is not
    // among them.
    proxy_fields_ = {proxyurl, proxyport, proxyuser, proxypwd};
    return group;
}

void BaseSettingsWindow::ShowProxyKind() {
    // The fields are enabled only when a row exists and id 1 or 2 is checked; with no checked
    // button, checkedId is -1 and they stay disabled.
    const bool on = row_->HasRow() && isproxy_->checkedId() > 0;
    for (QWidget* field : proxy_fields_) field->setEnabled(on);
}

bool BaseSettingsWindow::SaveRow() {
    try {
        // The pending edits are written, then the row is reread and the widgets reloaded so they
        // show what is stored. A throw anywhere here skips the rest and is shown as a warning.
        row_->Post();
        row_->Read();
        binder_->Load();
        ShowProxyKind();
        return true;
    } catch (const std::exception& error) {
        ShowWarning(this, QString::fromStdString(error.what()));
        return false;
    }
}

void BaseSettingsWindow::ReloadSettings() {
    std::string error;
    // A failure here only warns; the caller continues.
    if (!store::LoadSettings(db_, settings_, error)) ShowWarning(this, QString::fromStdString(error));
}

void BaseSettingsWindow::TakeBrowserUserAgent() {
    // The agent is empty when the program is built without the browser, and then nothing changes.
    const QString agent = BrowserUserAgent();
    if (agent.isEmpty()) return;
    userAgent_->setPlainText(agent);
    // SaveRow is called at once, so the pending changes reach the store without waiting for 确定;
    // its result is ignored because SaveRow already warns on failure.
    SaveRow();
}

void BaseSettingsWindow::Confirm() {
    // The first out-of-range number stops the confirm, with its range in the message and the focus
    // on it; nothing has been written yet.
    if (QLineEdit* refused = binder_->OutOfRange()) {
        ShowInformation(this, QString("请输入 %1 之间的数值").arg(binder_->RangeText(refused)));
        refused->setFocus();
        return;
    }
    // If the row cannot be written, the dialog stays open, and neither the INI file nor the
    // autostart entry is touched.
    if (!SaveRow()) return;
    // Settings are reloaded before the autostart step, so isloginrun reflects the checkbox just
    // saved.
    ReloadSettings();
    // The thresholds: a failed write is said on standard error and otherwise ignored.
    store::IniWriteInteger(ini_, "base", "accerr", accerr_->text().toInt());
    store::IniWriteInteger(ini_, "base", "reboot", reboot_->text().toInt());
    std::string error;
    const bool written = settings_.isloginrun ? platform::WriteAutostartEntry(autostart_command_, error)
                                              : platform::RemoveAutostartEntry(error);
    // An autostart failure warns but still closes the dialog; the saved row and thresholds stay.
    if (!written) {
        std::cerr << "autostart: " << error << '\n';
        ShowWarning(this, kAutostartRefused);
    }
    // accept reaches done, which reloads the settings a second time.
    accept();
}

void BaseSettingsWindow::done(int result) {
    // However the window closes, the settings are those of the stored row.
    ReloadSettings();
    // After Cancel, a user agent already saved by TakeBrowserUserAgent stays in the store and in
    // the reloaded settings.
    QDialog::done(result);
}

}  // namespace gw::ui
