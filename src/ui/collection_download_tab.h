#pragma once
// The collection rule window's tab "文件下载": whether files found in the data items are
// downloaded, which attributes hold their addresses, which extensions and dynamic addresses.
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;

namespace gw::ui {

class FieldBinder;

class CollectionDownloadTab : public QWidget {
    Q_OBJECT
public:
    CollectionDownloadTab(FieldBinder& binder, QWidget* parent = nullptr);

    QCheckBox* Enabled() const { return down_; }
    QPlainTextEdit* Attributes() const { return filedownsign_; }
    QPlainTextEdit* Extensions() const { return filetype_; }
    QPlainTextEdit* DynamicAddresses() const { return filedownurl_; }

private:
    QCheckBox* down_ = nullptr;
    QPlainTextEdit* filedownsign_ = nullptr;
    QPlainTextEdit* filetype_ = nullptr;
    QPlainTextEdit* filedownurl_ = nullptr;
};

}  // namespace gw::ui
