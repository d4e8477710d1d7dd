/*
 * Builds the web publishing tab from the enable box, the login URL with its cookie button, the
 * cookie memo, the referer and the success code, all bound through the FieldBinder, plus notes and
 * help buttons. The editor enables, disables and tidies these controls, so they are members; the
 * success code field stays local.
 */
#include "ui/publish_web_tab.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/field_binder.h"
#include "ui/plan_form.h"
#include "ui/help_window.h"
#include "ui/publish_help.h"
#include "ui/rule_form.h"

namespace gw::ui {

PublishWebTab::PublishWebTab(FieldBinder& binder, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_web");
    enabled = AddCheck(binder, this, "isloginpost", "启用模拟Web发布", "isloginpost", {});
    login_url = TextField(binder, this, "postaddurl", "postaddurl");
    get_cookies = new QPushButton("获取登录Cookies", this);
    get_cookies->setObjectName("Btn_getcookies");
    // Keeps Return in a field of the dialog from pressing this button as the default button.
    get_cookies->setAutoDefault(false);
    cookies = MemoField(binder, this, "postcookies", "postcookies");
    // Cookie text is one long line, so it wraps at the widget width.
    cookies->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    referer = TextField(binder, this, "postreferer", "postreferer");
    QLineEdit* ok_code = TextField(binder, this, "postokcode", "postokcode");

    auto* grid = new QGridLayout;
    AddRow(grid, 0, "登录网址", login_url);
    grid->addWidget(get_cookies, 0, 2);
    AddRow(grid, 1, "编辑发布COOKIES", cookies, 2);
    AddRow(grid, 2, "来源网址（Referer）", referer, 2);
    AddRow(grid, 3, "发布成功特征代码", ok_code, 2);
    grid->addWidget(MakeHelpButton(this, publish_help::kReferer.title, publish_help::kReferer.text), 2, 3);
    grid->addWidget(MakeHelpButton(this, publish_help::kOkCode.title, publish_help::kOkCode.text), 3, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Note(this, "1.本功能以用户登录方式，使用网站本身的发布程序发布文章，适用于大部分网站程序", kNoteMaroon));
    layout->addWidget(Note(this, "2.本功能类似发帖机，请大家勿将其用来在别人的网站作广告群发或恶意灌水", kNoteMaroon));
    auto* head = new QHBoxLayout;
    head->addWidget(enabled);
    head->addStretch(1);
    head->addWidget(MakeHelpButton(this, publish_help::kWebPost.title, publish_help::kWebPost.text));
    layout->addLayout(head);
    layout->addLayout(grid, 1);
}

}  // namespace gw::ui
