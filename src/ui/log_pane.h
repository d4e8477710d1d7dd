#pragma once
// The text panes of the main window: plain text in colours, at most a few thousand lines.
#include <QColor>
#include <QString>

class QTextEdit;

namespace gw::ui {

inline constexpr int kPaneLineLimit = 5000;

// A pane with the look of the log panes; wrap only for the work log.
QTextEdit* NewLogPane(const QString& object_name, bool wrap, bool read_only);

// Appends the text as a new line (line breaks inside give several lines) in that colour. The
// text is never read as markup. A pane of more than kPaneLineLimit lines first loses lines from
// the top down to the limit, then any blank lines left at the top.
void AppendPaneText(QTextEdit* pane, const QString& text, const QColor& colour);

// Empties the pane and its undo history.
void ClearPane(QTextEdit* pane);

}  // namespace gw::ui
