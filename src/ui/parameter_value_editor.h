#pragma once
// The editor of one publish parameter's value template (Tfrm_posteditor): a memo and buttons
// that insert a data item reference, a random pick and a time tag at the caret, asking for
// their argument in the input window. OK refuses a text whose reference brackets <[ ]> are not
// paired, with the faulty span selected.
#include <QDialog>

class QPlainTextEdit;

namespace gw::rules {
enum class TagKind;
}

namespace gw::ui {

enum class InputMode;

class ParameterValueEditor : public QDialog {
    Q_OBJECT
public:
    explicit ParameterValueEditor(const QString& text, QWidget* parent = nullptr);

    QString Text() const;
    // The OK button's check; true when the text was accepted.
    bool Confirm();

private:
    void InsertTag(InputMode mode, const QString& prompt, rules::TagKind kind);

    QPlainTextEdit* memo_ = nullptr;
};

}  // namespace gw::ui
