#pragma once
// The publish rule window's tab "模拟Web发布": publishing through the site's own form with the
// cookies of a logged-in user.
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace gw::ui {

class FieldBinder;

class PublishWebTab : public QWidget {
    Q_OBJECT
public:
    PublishWebTab(FieldBinder& binder, QWidget* parent = nullptr);

    QCheckBox* enabled = nullptr;          // isloginpost
    QLineEdit* login_url = nullptr;        // postaddurl
    QPushButton* get_cookies = nullptr;    // "获取登录Cookies"
    QPlainTextEdit* cookies = nullptr;     // postcookies
    QLineEdit* referer = nullptr;          // postreferer
};

}  // namespace gw::ui
