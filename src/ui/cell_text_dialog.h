#pragma once
// The window in which a cell of a cleaning group is edited over several lines: a search text
// (checked for tags that cannot work) or a replacement.
#include <QDialog>

#include <optional>

class QPlainTextEdit;

namespace gw::ui {

enum class CellTextMode { search, replacement };

class CellTextDialog : public QDialog {
    Q_OBJECT
public:
    CellTextDialog(CellTextMode mode, const QString& text, QWidget* parent = nullptr);

    QString Text() const;
    void accept() override;

private:
    CellTextMode mode_;
    QPlainTextEdit* memo_ = nullptr;
};

// The edited text when the window was closed with OK.
std::optional<QString> EditCellText(QWidget* parent, CellTextMode mode, const QString& text);

}  // namespace gw::ui
