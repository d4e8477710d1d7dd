/*
 * Routes each message box and prompt either to an installed answerer function or to the matching
 * Qt dialog. The answerer is one function-local static, so an installed answerer applies to every
 * window until an empty function replaces it. An empty caption becomes the application name on
 * both routes.
 */
#include "ui/message_service.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <utility>

namespace gw::ui {
namespace {

MessageAnswerer& Answerer() {
    static MessageAnswerer answerer;
    return answerer;
}

QString Caption(const QString& caption) { return caption.isEmpty() ? QApplication::applicationName() : caption; }

}  // namespace

void SetMessageAnswerer(MessageAnswerer answerer) { Answerer() = std::move(answerer); }

void ShowInformation(QWidget* parent, const QString& text) { ShowInformation(parent, {}, text); }

void ShowInformation(QWidget* parent, const QString& caption, const QString& text) {
    if (Answerer()) {
        Answerer()({MessageKind::information, Caption(caption), text});
        return;
    }
    QMessageBox::information(parent, Caption(caption), text);
}

void ShowWarning(QWidget* parent, const QString& text) {
    if (Answerer()) {
        // Warnings take no caption, so they always carry the application name.
        Answerer()({MessageKind::warning, Caption({}), text});
        return;
    }
    QMessageBox::warning(parent, Caption({}), text);
}

bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
    // The answerer's accepted flag stands for Yes; its text is not used.
    if (Answerer()) return Answerer()({MessageKind::question, Caption(caption), text}).accepted;
    return QMessageBox::question(parent, Caption(caption), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool AskOkCancel(QWidget* parent, const QString& caption, const QString& text) {
    if (Answerer()) return Answerer()({MessageKind::question, Caption(caption), text}).accepted;
    // Built by hand rather than through a static helper, so that it can stay on top and block
    // every window of the application.
    QMessageBox box(QMessageBox::Information, Caption(caption), text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& prompt, bool password) {
    if (Answerer()) {
        MessageAnswer answer = Answerer()(
            {password ? MessageKind::password_input : MessageKind::text_input, Caption(caption), prompt});
        // A declined answer counts as cancelled whatever text it carries; an accepted one returns
        // its text, even when that text is empty.
        if (!answer.accepted) return std::nullopt;
        return answer.text;
    }
    bool ok = false;
    const QString text = QInputDialog::getText(parent, Caption(caption), prompt,
                                               password ? QLineEdit::Password : QLineEdit::Normal, {}, &ok);
    // A confirmed empty line comes back as an empty string, which is distinct from nullopt.
    if (!ok) return std::nullopt;
    return text;
}

}  // namespace gw::ui
