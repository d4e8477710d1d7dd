/*
 * Shared helpers for the fields of the collection rule window. Memos show LF while the stored
 * columns hold CR LF, so FieldText and ReplaceFieldText convert in both directions. SelectSpan
 * maps a 1-based byte position in column text back to shown characters. InsertTag, MakeTagButton
 * and CheckFieldSyntax work on either a memo or a line edit. OnLeave attaches a focus watcher that
 * runs an action on a real loss of focus. The remaining helpers split, number and check names and
 * lines.
 */
#include "ui/collection_form.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <utility>
#include <vector>

#include "rules/text.h"
#include "store/loaders.h"
#include "ui/collection_seams.h"
#include "ui/field_binder.h"
#include "ui/help_window.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

// The watcher is parented to the watched field, so it is deleted with the field. It only observes
// events and always passes them on.
class LeaveWatcher : public QObject {
public:
    LeaveWatcher(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A focus change to a menu or another window is no leaving of the field.
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) action_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

}  // namespace

// Any widget that is neither a memo nor a line edit reads as empty text.
std::string FieldText(QWidget* field) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) return MemoToColumn(memo->toPlainText());
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text().toStdString();
    return {};
}

// Comparing in column form first leaves an unchanged memo alone, so its cursor is not reset.
// setText does not emit textEdited, so the line edit emits it to let the field's edit handlers run
// as after typing.
void ReplaceFieldText(QWidget* field, const std::string& text) {
    if (FieldText(field) == text) return;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) {
        memo->setPlainText(ColumnToMemo(QString::fromStdString(text)));
    } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(QString::fromStdString(text));
        emit line->textEdited(line->text());
    }
}

// With once set, a tag already present in the field is refused with a message and false. Otherwise
// the tag replaces the current selection at the cursor, and focus returns to the field.
bool InsertTag(QWidget* field, const QString& tag, bool once) {
    const std::string text = FieldText(field);
    if (once && rules::FindText(tag.toStdString(), text, false) != 0) {
        ShowInformation(field->window(), kTagExists);
        return false;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) {
        memo->textCursor().insertText(tag);
        memo->ensureCursorVisible();
    } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->insert(tag);
        emit line->textEdited(line->text());
    }
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

// Each entry becomes a menu action showing its caption and its tag. The tag and the once flag are
// copied into the lambda. A click on the button's main part inserts the first entry.
QToolButton* MakeTagButton(QWidget* parent, const char* name, QWidget* field, std::initializer_list<TagEntry> entries) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText("标记");
    button->setToolTip("插入标记");
    button->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(button);
    std::vector<TagEntry> list(entries);
    for (const TagEntry& entry : list) {
        QAction* action = menu->addAction(QString::fromUtf8(entry.caption) + "  " + QString::fromUtf8(entry.tag));
        const QString tag = QString::fromUtf8(entry.tag);
        const bool once = entry.once;
        QObject::connect(action, &QAction::triggered, button, [field, tag, once] { InsertTag(field, tag, once); });
    }
    button->setMenu(menu);
    const TagEntry first = list.front();
    QObject::connect(button, &QToolButton::clicked, button,
                     [field, first] { InsertTag(field, QString::fromUtf8(first.tag), first.once); });
    return button;
}

// The parent is the connection's context, so the connection ends when the parent is destroyed. The
// step name tells the test which step to run.
QPushButton* StepTestButton(QWidget* parent, const char* name, const QString& step) {
    auto* button = new QPushButton("测试", parent);
    button->setObjectName(name);
    button->setToolTip("单击测试本规则");
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, parent, [parent, step] { RunCollectionStepTest(parent, step); });
    return button;
}

// Lines do not wrap, and Tab moves focus instead of typing a tab character.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setTabChangesFocus(true);
    return memo;
}

void OnLeave(QWidget* field, std::function<void()> action) {
    field->installEventFilter(new LeaveWatcher(field, std::move(action)));
}

// Splits on LF, trims each line, drops empty lines and joins the rest with CR LF. The loop runs
// while start <= size, so the text after the last LF is also read. For example, "a\n\nb" gives
// "a\r\nb".
std::string TidyLines(std::string_view text) {
    std::string tidy;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = rules::TrimBlanks(text.substr(start, end - start));
        if (!line.empty()) tidy += (tidy.empty() ? "" : "\r\n") + line;
        start = end + 1;
    }
    return tidy;
}

// position is a 1-based byte offset into the column text, and 0 or a value past the end ends the
// call. Both offsets are turned into counts of shown UTF-16 units, with CR LF counting once. For
// example, column "ab\r\ncd" with position 5 and length 2 gives from 3 and count 2, selecting
// "cd".
void SelectSpan(QWidget* field, std::size_t position, std::size_t length) {
    const std::string text = FieldText(field);
    if (position == 0 || position > text.size() + 1) return;
    // The memo shows LF where the column holds CR LF.
    const auto shown_chars = [](std::string_view bytes) {
        return static_cast<int>(QString::fromStdString(rules::ReplaceAllText(bytes, "\r\n", "\n")).size());
    };
    const std::string_view all(text);
    const int from = shown_chars(all.substr(0, position - 1));
    const int count = shown_chars(all.substr(position - 1, length));
    if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) {
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(from + count, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
    } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setSelection(from, count);
    }
}

void FocusAll(QWidget* field) {
    field->setFocus(Qt::OtherFocusReason);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) memo->selectAll();
    else if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
}

// The error is false when the text passed the check. Otherwise the message is shown with the
// error's suffix and the faulty span is selected.
bool CheckFieldSyntax(QWidget* field, rules::RuleTextKind kind, const QString& message) {
    const rules::RuleSyntaxError error = rules::CheckRuleSyntax(FieldText(field), kind);
    if (!error) return true;
    ShowInformation(field->window(), message + QString::fromStdString(error.suffix));
    field->setFocus(Qt::OtherFocusReason);
    SelectSpan(field, error.position, error.length);
    return false;
}

// Line breaks that arrive by pasting are removed. setText does not emit textEdited again, so the
// handler does not loop.
void KeepOneLine(QLineEdit* field) {
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        if (!text.contains('\n') && !text.contains('\r')) return;
        QString line = text;
        line.remove('\r').remove('\n');
        field->setText(line);
    });
}

// Lines are trimmed and blank ones are dropped. Order and duplicates are kept.
QStringList ColumnNames(const std::string& column) {
    QStringList lines;
    for (const std::string& line : store::ColumnLines(column)) {
        const std::string name = rules::TrimBlanks(line);
        if (!name.empty()) lines << QString::fromStdString(name);
    }
    return lines;
}

// Every complete <@…@> tag is cut out and replaced by a line break. An unclosed "<@" stays as
// text. For example, "<@p@>a\r\nb<@/p@>" leaves the names a and b. The match against item is exact
// and case-sensitive.
bool AnyPageTakes(const std::string& pagesitem, const QString& item) {
    std::string bare;
    for (std::size_t at = 0; at < pagesitem.size();) {
        if (pagesitem.compare(at, 2, "<@") == 0) {
            const std::size_t end = pagesitem.find("@>", at + 2);
            if (end != std::string::npos) {
                // The tag goes; the line breaks around it keep the names apart.
                bare += '\n';
                at = end + 2;
                continue;
            }
        }
        bare += pagesitem[at++];
    }
    return ColumnNames(bare).contains(item);
}

// ASCII code points count 1 and any other count 2. For example, "ab中" has width 4.
int GbkWidth(const QString& text) {
    int width = 0;
    for (const char32_t c : text.toUcs4()) width += c < 0x80 ? 1 : 2;
    return width;
}

QStringList ListTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// The comparison ignores case. For example, with names {"x", "X1"} and base "x", the result is
// "x2" whether bare_first is set or not. With names {"y"} and bare_first set, the result is "x".
QString FreeName(const QStringList& names, const QString& base, bool bare_first) {
    if (bare_first && !names.contains(base, Qt::CaseInsensitive)) return base;
    int n = 1;
    while (names.contains(base + QString::number(n), Qt::CaseInsensitive)) ++n;
    return base + QString::number(n);
}

// Returns true when the text was refused. The whole field is then cleared, not just the refused
// signs.
bool RefuseWords(QLineEdit* field, const char* words, const QString& message) {
    if (!rules::ContainsAnyWord(field->text().toStdString(), words)) return false;
    ShowInformation(field->window(), message);
    field->clear();
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

}  // namespace gw::ui
