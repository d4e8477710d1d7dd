#pragma once
// Every message box and input prompt of the windows goes through here, so that tests can answer
// them without a person.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace gw::ui {

enum class MessageKind { information, warning, question, text_input, password_input };

struct MessageRequest {
    MessageKind kind = MessageKind::information;
    QString caption;
    QString text;
};

struct MessageAnswer {
    // Yes, OK; false for No, Cancel or a closed prompt.
    bool accepted = true;
    QString text;
};

// With an answerer installed no dialog is shown: it receives every request and its answer is
// used. An empty function shows the dialogs again.
using MessageAnswerer = std::function<MessageAnswer(const MessageRequest&)>;
void SetMessageAnswerer(MessageAnswerer answerer);

void ShowInformation(QWidget* parent, const QString& text);
// The same under a caption of its own.
void ShowInformation(QWidget* parent, const QString& caption, const QString& text);
void ShowWarning(QWidget* parent, const QString& text);
// Yes/No question; true for Yes.
bool AskYesNo(QWidget* parent, const QString& caption, const QString& text);
// OK/Cancel with the information icon, above every window; true for OK.
bool AskOkCancel(QWidget* parent, const QString& caption, const QString& text);
// A line of text, or nothing when the prompt was cancelled. password: the typing shows "*".
std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& prompt, bool password);

}  // namespace gw::ui
