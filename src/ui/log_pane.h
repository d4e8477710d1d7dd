#pragma once
// The text panes of the main window: plain text in colours, at most a few thousand lines and
// a bounded number of characters, so a long run does not grow the memory without end.
#include <QColor>
#include <QString>

class QTextEdit;

namespace gw::ui {

inline constexpr int kPaneLineLimit = 5000;
// Page sources make lines of hundreds of kilobytes: a pane also keeps at most this many
// characters, and a single text longer than that is cut with a note of what was left out.
inline constexpr int kPaneCharacterLimit = 2'000'000;

// A pane with the look of the log panes; wrap only for the work log.
QTextEdit* NewLogPane(const QString& object_name, bool wrap, bool read_only);

// Appends the text as a new line (line breaks inside give several lines) in that colour. The
// text is never read as markup. A pane of more than kPaneLineLimit lines first loses lines from
// the top down to the limit, then any blank lines left at the top; a pane of more than
// kPaneCharacterLimit characters loses lines from the top until it holds no more than that.
void AppendPaneText(QTextEdit* pane, const QString& text, const QColor& colour);

// Empties the pane and its undo history.
void ClearPane(QTextEdit* pane);

}  // namespace gw::ui
