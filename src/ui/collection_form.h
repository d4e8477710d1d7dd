#pragma once
// What the collection rule window's tabs are made of: rule memos, the drop-down buttons that
// insert the tags of a field, help icons, and the tidying of a field when it is left.
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "rules/rule_syntax.h"
#include "ui/help_window.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace gw::ui {

inline constexpr const char* kTagExists = "此标记已存在，不能重复插入";

struct TagEntry {
    const char* caption;
    const char* tag;
    bool once;  // refused when the field holds the tag already
};

// Puts the tag at the caret of a QPlainTextEdit or QLineEdit, replacing its selection, as if
// typed (a bound field stores it). With once, a field that holds the tag (any case) is refused
// with kTagExists. False when nothing was inserted.
bool InsertTag(QWidget* field, const QString& tag, bool once);

// The button inserts the first entry's tag; its menu offers every entry.
QToolButton* MakeTagButton(QWidget* parent, const char* name, QWidget* field, std::initializer_list<TagEntry> entries);


// The button beside a rule field that runs the field's step test.
QPushButton* StepTestButton(QWidget* parent, const char* name, const QString& step);

// A memo for rule texts: plain text, no wrapping of long lines.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name);

// Runs the action whenever the field loses the focus.
void OnLeave(QWidget* field, std::function<void()> action);

// The lines that are not blank, each trimmed, joined by CR LF.
std::string TidyLines(std::string_view text);

// Selects the bytes [position - 1, position - 1 + length) of the field's UTF-8 text.
void SelectSpan(QWidget* field, std::size_t position, std::size_t length);
// Selects the whole text and gives the field the focus.
void FocusAll(QWidget* field);

// CheckRuleSyntax on the field's text; a fault shows the message, focuses the field and
// selects the faulty span. True when the text passes.
bool CheckFieldSyntax(QWidget* field, rules::RuleTextKind kind, const QString& message);

// The text of a QPlainTextEdit (with CR LF line ends) or a QLineEdit.
std::string FieldText(QWidget* field);
// Replaces the whole text as if typed, so a bound field stores it; nothing when it is the same.
void ReplaceFieldText(QWidget* field, const std::string& text);

// A name is one line of a list column: line breaks pasted into its box are dropped as typed.
void KeepOneLine(QLineEdit* field);

// The lines of a column, trimmed, blank ones dropped.
QStringList ColumnNames(const std::string& column);
// True when a page of pagesitem lists the item: its name is a line once every <@…@> tag is removed.
bool AnyPageTakes(const std::string& pagesitem, const QString& item);
// The texts of a list's entries in their order.
QStringList ListTexts(const QListWidget* list);
// A name not in the list: the base itself (with bare_first), or the base with the smallest number from 1 up.
QString FreeName(const QStringList& names, const QString& base, bool bare_first);
// A name box that holds one of the words (separated by blanks) tells the message and is emptied.
// True when the name was refused.
bool RefuseWords(QLineEdit* field, const char* words, const QString& message);
// Length in bytes of the code page: 1 for ASCII, 2 for any other character.
int GbkWidth(const QString& text);

}  // namespace gw::ui
