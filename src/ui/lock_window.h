#pragma once
// The lock settings window: sets, changes or removes the password that locks the configuration
// windows. The password is stored as a salted hash, in base and in the settings record at once.
#include <QDialog>

#include "store/connection.h"
#include "store/settings.h"

class QLineEdit;

namespace gw::ui {

class LockWindow : public QDialog {
    Q_OBJECT
public:
    LockWindow(store::Connection& db, store::Settings& settings, QWidget* parent = nullptr);

    // "确定": checks the two entries and stores the password; the window stays open on a refusal.
    void Confirm();

private:
    store::Connection& db_;
    store::Settings& settings_;
    QLineEdit* pwd1_;
    QLineEdit* pwd2_;
};

}  // namespace gw::ui
