#pragma once
// The collection rule window's tab "登录设置": the cookies sent with every request of the rule,
// typed, pasted, or taken from the browser window after logging in at the login address.
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace gw::ui {

class FieldBinder;
class ItemEditorFrame;

class CollectionLoginTab : public QWidget {
    Q_OBJECT
public:
    CollectionLoginTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent = nullptr);

    // A login address shorter than 8 characters is replaced by the rule's first list address
    // (expanded, the stored list unchanged) when that is longer than 8 characters.
    void FillLoginAddress();

private:
    void TakeCookies();

    ItemEditorFrame& frame_;
    QLineEdit* address_ = nullptr;
    QPlainTextEdit* cookies_ = nullptr;
};

}  // namespace gw::ui
