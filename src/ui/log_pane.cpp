/*
 * Creates the plain-text log panes and appends coloured lines to them. Before an append the pane
 * is trimmed by line count, after it by character count. A dynamic property records whether the
 * pane already holds a line. The first append therefore fills the empty block a document starts
 * with instead of leaving a blank first line. ClearPane resets the property.
 */
#include "ui/log_pane.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace gw::ui {
namespace {

// Set once the pane holds a line, so that an empty first line still counts as one.
constexpr const char* kHoldsLines = "gwHoldsLines";

void DropTopLines(QTextDocument* document) {
    // For example, 5003 blocks against the limit of 5000 gives excess 3. The cursor then selects
    // from the start across three block boundaries and removes the first three lines.
    const int excess = document->blockCount() - kPaneLineLimit;
    if (excess > 0) {
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
        cursor.removeSelectedText();
    }
    // Blank lines left on top go one at a time, but the last remaining block is never removed.
    while (document->blockCount() > 1 && document->firstBlock().text().trimmed().isEmpty()) {
        QTextCursor cursor(document->firstBlock());
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

// Whole lines from the top until the document holds at most kPaneCharacterLimit characters; the
// last line stays.
void DropTopCharacters(QTextDocument* document) {
    int excess = document->characterCount() - kPaneCharacterLimit;
    if (excess <= 0) return;
    QTextBlock block = document->firstBlock();
    while (excess > 0 && block.next().isValid()) {
        // length() includes the block's separator, so each step subtracts exactly what removing
        // that line frees; the loop stops before the last block.
        excess -= block.length();
        block = block.next();
    }
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::Start);
    // Selecting from the start to the start of the first kept block removes whole lines together
    // with their separators.
    cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

}  // namespace

QTextEdit* NewLogPane(const QString& object_name, bool wrap, bool read_only) {
    auto* pane = new QTextEdit;
    pane->setObjectName(object_name);
    pane->setAcceptRichText(false);
    pane->setReadOnly(read_only);
    pane->setUndoRedoEnabled(false);
    pane->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    QFont font;
    font.setFamilies({"SimSun", "Noto Serif CJK SC", "Noto Sans CJK SC", "Noto Sans Mono CJK SC"});
    font.setPixelSize(12);
    pane->setFont(font);
    return pane;
}

void AppendPaneText(QTextEdit* pane, const QString& text, const QColor& colour) {
    QTextDocument* document = pane->document();
    const bool holds_lines = pane->property(kHoldsLines).toBool();
    // The line limit is applied before the new text goes in, so after this append the pane may
    // hold more than kPaneLineLimit lines until the next append.
    if (holds_lines && document->blockCount() > kPaneLineLimit) DropTopLines(document);

    // A text of 2,000,005 characters keeps its first 2,000,000 and gains a note naming 5.
    QString lines = text.size() > kPaneCharacterLimit
                        ? text.left(kPaneCharacterLimit) +
                              QString(" ... [%1 more characters left out]").arg(text.size() - kPaneCharacterLimit)
                        : text;
    // CRLF is replaced first and then a lone CR, so a Windows line break becomes one line, not
    // two.
    lines.replace("\r\n", "\n");
    lines.replace('\r', '\n');
    QTextCharFormat format;
    format.setForeground(colour);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // The first append writes into the empty block the document starts with; later ones begin a
    // new block.
    if (holds_lines) cursor.insertBlock();
    const QStringList parts = lines.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) cursor.insertBlock();
        cursor.insertText(parts[i], format);
    }
    cursor.endEditBlock();
    DropTopCharacters(document);
    cursor.movePosition(QTextCursor::End);
    pane->setProperty(kHoldsLines, true);
    pane->setTextCursor(cursor);
    pane->ensureCursorVisible();
}

void ClearPane(QTextEdit* pane) {
    pane->clear();
    pane->document()->clearUndoRedoStacks();
    pane->setProperty(kHoldsLines, false);
}

}  // namespace gw::ui
