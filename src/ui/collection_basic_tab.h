#pragma once
// The collection rule window's tab "基本设置": how pages are fetched and decoded, the order and
// number of list entries taken, the title length, and the URL attributes and their exceptions.
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace gw::ui {

class FieldBinder;

class CollectionBasicTab : public QWidget {
    Q_OBJECT
public:
    CollectionBasicTab(FieldBinder& binder, QWidget* parent = nullptr);

    QPlainTextEdit* UrlAttributes() const { return urlattr_; }
    // dbgetnum is enabled only while "全部" is not checked.
    void UpdateCount();

private:
    QCheckBox* getall_ = nullptr;
    QLineEdit* getnum_ = nullptr;
    QPlainTextEdit* urlattr_ = nullptr;
};

}  // namespace gw::ui
