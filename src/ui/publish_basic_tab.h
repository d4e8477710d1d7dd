#pragma once
// The publish rule window's tab "基本设置": the interface addresses, the reply, the length limits,
// UBB and line breaks, the code page conversion and where uploaded files are shown.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace gw::ui {

class FieldBinder;

class PublishBasicTab : public QWidget {
    Q_OBJECT
public:
    PublishBasicTab(FieldBinder& binder, QWidget* parent = nullptr);

    QLineEdit* check_url = nullptr;     // URLchk
    QPushButton* title_tag = nullptr;   // TB1
    QCheckBox* is_reply = nullptr;      // isreply
    QLineEdit* reply_field = nullptr;   // replyfield
    QLineEdit* reply_url = nullptr;     // URLreply
    QComboBox* code_page = nullptr;     // CBcodepage
};

}  // namespace gw::ui
