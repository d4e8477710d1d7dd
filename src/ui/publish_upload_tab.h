#pragma once
// The publish rule window's tab "文件上传": the FTP account that receives downloaded files, its
// folder, mode and pace, and the proxy it is reached through. The passwords are masked.
#include <QWidget>

#include <vector>

class QComboBox;
class QLineEdit;

namespace gw::ui {

class FieldBinder;

class PublishUploadTab : public QWidget {
    Q_OBJECT
public:
    PublishUploadTab(FieldBinder& binder, QWidget* parent = nullptr);

    // The proxy fields are usable only while a proxy is chosen.
    void EnableProxyFields();

    QLineEdit* server = nullptr;     // FTPserver
    QComboBox* proxy = nullptr;      // isproxy
    std::vector<QWidget*> proxy_fields;
};

}  // namespace gw::ui
