#pragma once
// The publish rule window's tab "账号密码": the account queue (userlist, one name=password per
// line) as a list of names and passwords, the passwords masked unless "显示" is held down, and
// whether an article and its replies use the same account.
#include <QWidget>

class QCheckBox;
class QTableWidget;

namespace gw::ui {

class FieldBinder;
class ItemEditorFrame;

class PublishAccountsTab : public QWidget {
    Q_OBJECT
public:
    PublishAccountsTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent = nullptr);

    // Shows the current rule's accounts.
    void Load();
    // Ends an edit still open in a cell, keeping what was typed.
    void CommitEdit();
    QTableWidget* Table() const { return table_; }

private:
    void Store();
    void Reveal(bool shown);

    ItemEditorFrame& frame_;
    QTableWidget* table_ = nullptr;
    bool loading_ = false;
    bool revealed_ = false;
};

}  // namespace gw::ui
