/*
 * Builds the upload tab from two groups and two notes. The FTP group holds the switch, the mode,
 * the server, the port, the account, the remote folder and the delay; the proxy group holds the
 * proxy choice and its address, port, user and password. Every value control goes through the
 * FieldBinder. Only server, proxy and proxy_fields are kept as members, because the editor tidies
 * the server and enables the proxy fields through them.
 */
#include "ui/publish_upload_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/field_binder.h"
#include "ui/plan_form.h"
#include "ui/rule_form.h"

namespace gw::ui {
namespace {

// Packs the widgets left to right and ends with a stretch so they stay at their natural width on
// the left.
QHBoxLayout* Line(std::initializer_list<QWidget*> widgets) {
    auto* line = new QHBoxLayout;
    for (QWidget* widget : widgets) line->addWidget(widget);
    line->addStretch(1);
    return line;
}

}  // namespace

PublishUploadTab::PublishUploadTab(FieldBinder& binder, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_upload");
    auto* ftp = new QGroupBox("FTP", this);
    auto* grid = new QGridLayout(ftp);
    QCheckBox* use = AddCheck(binder, ftp, "FTP", "使用FTP上传文件", "FTP", {});
    QComboBox* mode = ChoiceBox(binder, ftp, "ftppasv", "ftppasv", {{"PORT", 0}, {"PASV", 1}, {"自动", 2}});
    grid->addWidget(use, 0, 0, 1, 2);
    grid->addLayout(Line({new QLabel("连接方式:", ftp), mode}), 0, 2);
    server = TextField(binder, ftp, "FTPserver", "FTPserver");
    AddRow(grid, 1, "FTP服务器地址:", server);
    QLineEdit* port = NumberField(binder, ftp, "FTPport", "FTPport", 1, 99999, 21);
    grid->addLayout(Line({new QLabel("端口:", ftp), port}), 1, 2);
    AddRow(grid, 2, "FTP用户名:", TextField(binder, ftp, "FTPuser", "FTPuser"));
    QLineEdit* password = TextField(binder, ftp, "FTPpsw", "FTPpsw");
    AddRow(grid, 3, "FTP密码:", password);
    grid->addWidget(RevealButton(ftp, "Btn_showFTPpsw", password), 3, 2, Qt::AlignLeft);
    AddRow(grid, 4, "远程FTP目录（非网站URL）", TextField(binder, ftp, "pathfile", "pathfile"), 2);
    QLineEdit* delay = NumberField(binder, ftp, "ftpdelay", "ftpdelay", 0, 9999, 0);
    delay->setToolTip("上传文件的延时时间，防止过快导致被FTP站点拒绝");
    // The delay row spans three columns so that its label, field and unit stay together on one
    // line.
    grid->addLayout(Line({new QLabel("FTP延时:", ftp), delay, new QLabel("秒", ftp)}), 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* proxy_box = new QGroupBox("FTP代理设置:", this);
    auto* proxy_grid = new QGridLayout(proxy_box);
    // Data 0 means no proxy; EnableProxyFields treats any value above 0 as a chosen proxy.
    proxy = ChoiceBox(binder, proxy_box, "isproxy", "ftpisproxy",
                      {{"不使用代理服务器", 0}, {"启用HTTP代理设置", 1}, {"启用socket5代理服务器", 2}});
    proxy_grid->addWidget(proxy, 0, 0, 1, 3);
    QLineEdit* proxy_url = TextField(binder, proxy_box, "proxyurl", "ftpproxyurl");
    proxy_url->setMaxLength(200);
    AddRow(proxy_grid, 1, "代理服务器地址:", proxy_url);
    QLineEdit* proxy_port = NumberField(binder, proxy_box, "proxyport", "ftpproxyport", 1, 99999, 80);
    proxy_grid->addLayout(Line({new QLabel("端口:", proxy_box), proxy_port}), 1, 2);
    QLineEdit* proxy_user = TextField(binder, proxy_box, "proxyuser", "ftpproxyuser");
    proxy_user->setMaxLength(100);
    AddRow(proxy_grid, 2, "代理用户:", proxy_user);
    QLineEdit* proxy_password = TextField(binder, proxy_box, "proxypwd", "ftpproxypwd");
    proxy_password->setMaxLength(100);
    AddRow(proxy_grid, 3, "代理密码:", proxy_password);
    QPushButton* reveal = RevealButton(proxy_box, "Btn_showproxypwd", proxy_password);
    proxy_grid->addWidget(reveal, 3, 2, Qt::AlignLeft);
    proxy_grid->setColumnStretch(1, 1);
    // The reveal button is listed as well, so the whole group below the choice box is enabled or
    // disabled together.
    proxy_fields = {proxy_url, proxy_port, proxy_user, proxy_password, reveal};

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ftp);
    layout->addWidget(proxy_box);
    layout->addWidget(Note(this,
                           "图片等文件俱使用FTP上传，以确保安全稳定，避免大文件上传拖死网站，不占资源。独立服务器或虚拟主机皆有FTP，"
                           "请询问服务器管理员或虚拟主机提供商。",
                           kNoteGrey));
    layout->addWidget(Note(this,
                           "远程FTP目录从FTP站点根目录开始，通常以/开头，并且与网站根目录不一致，如果前面选择了自动按年月建立文件夹，"
                           "则此处路径填到年月文件夹上一级",
                           kNoteGrey));
    layout->addStretch(1);
}

// A disabled choice box keeps the fields disabled, whatever it shows. With no selection,
// currentData converts to 0, so the fields stay off; a choice with data 2 in an enabled box turns
// them on.
void PublishUploadTab::EnableProxyFields() {
    const bool on = proxy->isEnabled() && proxy->currentData().toLongLong() > 0;
    for (QWidget* field : proxy_fields) field->setEnabled(on);
}

}  // namespace gw::ui
