/*
 * Builds the login tab: a login address line bound to URLlogin, a wrapping cookies memo bound to
 * lgcookies, and a button that fetches cookies through a browser window. FillLoginAddress reads
 * the current row through the ItemEditorFrame and proposes a login address derived from the first
 * list address. TakeCookies checks the address, marks the row changed and puts the returned
 * cookies into the memo.
 */
#include "ui/collection_login_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <variant>

#include "rules/auto_list.h"
#include "rules/text.h"
#include "store/loaders.h"
#include "ui/collection_form.h"
#include "ui/collection_seams.h"
#include "ui/field_binder.h"
#include "ui/item_editor_frame.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

// A field value that does not hold a std::string gives an empty text.
std::string TextOf(const store::FieldValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

}  // namespace

CollectionLoginTab::CollectionLoginTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent)
    : QWidget(parent), frame_(frame) {
    setObjectName("Tab_login");
    auto* note = new QLabel("不使用IE的cookies时，可以用本项保存登录信息，请登录后选择最长时限保留cookies", this);
    note->setWordWrap(true);
    address_ = new QLineEdit(this);
    address_->setObjectName("DBURLlogin");
    binder.BindText(address_, "URLlogin");
    QLineEdit* address = address_;
    // As with the list tab's composition box, only the first line is kept, trimmed.
    OnLeave(address, [address] {
        const std::string text = FieldText(address);
        ReplaceFieldText(address, rules::TrimBlanks(text.substr(0, text.find_first_of("\r\n"))));
    });
    auto* login = new QPushButton("登录获取Cookies", this);
    login->setObjectName("Btn_login");
    login->setAutoDefault(false);
    cookies_ = MakeMemo(this, "lgcookies");
    // This overrides MakeMemo's no-wrap setting, so long cookie lines stay visible.
    cookies_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    binder.BindMemo(cookies_, "lgcookies");

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("登录访问网址", this));
    row->addWidget(address_, 1);
    row->addWidget(login);
    row->addWidget(MakeHelpButton(this, "帮助：采集配置-登陆设置",
                                  "需要登录才能访问的网站：在“登录访问网址”登录后取得Cookies，或将浏览器中的Cookies粘贴到“编辑Cookies”。"
                                  "留空时使用系统浏览器的Cookies。"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(row);
    layout->addWidget(new QLabel("编辑Cookies", this));
    layout->addWidget(cookies_, 1);
    connect(login, &QPushButton::clicked, this, &CollectionLoginTab::TakeCookies);
}

void CollectionLoginTab::FillLoginAddress() {
    // Nothing happens without a current row.
    if (frame_.CurrentItemId() == 0) return;
    // The length is counted in QString characters, so an address of 8 or more characters is kept
    // as it is.
    if (QString::fromStdString(TextOf(frame_.Field("URLlogin"))).size() >= 8) return;
    std::string list = rules::TrimBlanks(TextOf(frame_.Field("Urllist")));
    const std::vector<std::string> lines = store::ColumnLines(list);
    if (lines.empty()) return;
    std::string first = rules::TrimBlanks(lines.front());
    const std::string address = rules::NextAutoListUrl(first);
    // A derived address of 8 characters or fewer is not used.
    if (QString::fromStdString(address).size() <= 8) return;
    address_->setText(QString::fromStdString(address));
    // setText emits no textEdited, so the signal is raised here to make the bound field take the
    // new address as if it had been typed.
    emit address_->textEdited(address_->text());
}

void CollectionLoginTab::TakeCookies() {
    const QString address = address_->text().trimmed();
    if (address.isEmpty() || address == "http://") {
        ShowInformation(window(), "请填写正确登录网址");
        return;
    }
    // The row is marked changed before the browser window opens, even if no cookies come back.
    frame_.MarkChanged();
    if (auto cookies = TakeCookiesFromBrowser(window(), store::ItemKind::cj, address)) {
        cookies_->setPlainText(*cookies);
    }
}

}  // namespace gw::ui
