#pragma once
// The help window of the rule windows: one for the whole program, created on first use, always
// on top at the top right corner of the screen, showing a title and its text read-only.
#include <QString>

class QToolButton;
class QWidget;

namespace gw::ui {

void ShowHelp(QWidget* from, const QString& title, const QString& text);
// The "?" icon beside a control: shows the title's help text (its property helpTitle names it).
QToolButton* MakeHelpButton(QWidget* parent, const QString& title, const QString& text);

}  // namespace gw::ui
