#pragma once
// The rule text editor (Tfrm_editor, "编辑窗"): a memo with a toolbar that inserts the tags of the
// text being edited at the caret, for a cleaning rule's search text or replacement, or for a list
// address with counter tags (then with a preview of the first addresses it stands for). OK checks
// the tags and keeps the window open with the faulty span selected.
#include <QDialog>

#include <functional>
#include <optional>

class QAction;
class QPlainTextEdit;
class QToolBar;

namespace gw::rules {
enum class TagKind;
}

namespace gw::ui {

enum class InputMode;

enum class RuleEditorMode {
    cleaning_find = 1,
    cleaning_replacement = 2,
    list_address = 3,
};

class RuleTextEditor : public QDialog {
    Q_OBJECT
public:
    // A list address starts as "http://", selected, when text is empty.
    RuleTextEditor(RuleEditorMode mode, const QString& text, QWidget* parent = nullptr);

    RuleEditorMode Mode() const { return mode_; }
    // The text as edited; a list address trimmed.
    QString Text() const;
    void SetText(const QString& text);
    // The list address preview as shown.
    QString Preview() const;

    void accept() override;

private:
    void AddFindTools(QToolBar* tools);
    void AddReplacementTools(QToolBar* tools);
    void AddAddressTools(QToolBar* tools);
    void AddListDataMenu(QToolBar* tools);
    QAction* AddTool(QToolBar* tools, const char* caption, const char* name, std::function<void()> action);

    // The tag of the input window's answer at the caret; nothing when it was cancelled or empty.
    bool InsertAsked(InputMode input_mode, const QString& prompt, rules::TagKind kind);
    void InsertNextCapture();
    void InsertNotEqual();
    void UpdatePreview();

    RuleEditorMode mode_;
    QPlainTextEdit* memo_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
};

// Runs the editor modally; the text when it was closed with 确定.
std::optional<QString> EditRuleText(QWidget* parent, RuleEditorMode mode, const QString& text);

}  // namespace gw::ui
