#pragma once
// The editor of an automatic list address: an address with counter tags and a preview of the
// first addresses it stands for, as successive runs would visit them.
#include <QDialog>

#include <optional>

class QPlainTextEdit;

namespace gw::ui {

class AutoListDialog : public QDialog {
    Q_OBJECT
public:
    explicit AutoListDialog(QWidget* parent = nullptr);

    QString Address() const;
    void SetAddress(const QString& address);
    // The preview as shown.
    QString Preview() const;

    void accept() override;

private:
    void UpdatePreview();

    QPlainTextEdit* address_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
};

// Runs the dialog modally; the address when it was closed with OK.
std::optional<QString> EditAutoListAddress(QWidget* parent);

}  // namespace gw::ui
