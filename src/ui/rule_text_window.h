#pragma once
// The transfer window (Tfrm_IO, "导入导出"): a text to copy out or paste in, with file open and
// save, in one of ten modes. Export modes show a text and close; import modes hand the editor's
// text to the caller's import action, which says whether the window may close.
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace gw::ui {

enum class TransferMode {
    export_cleaning_group = 1,
    import_cleaning_group,
    export_collection_rule,
    import_collection_rule,
    export_intermediate_rule,
    import_intermediate_rule,
    export_publish_rule,
    import_publish_rule,
    export_parameter_values,
    import_parameter_values,
};

bool IsImportMode(TransferMode mode);
// The rule kind's label ("采集规则", "中间规则", "发布规则") in modes 3 to 8, empty otherwise.
QString TransferKindLabel(TransferMode mode);
// The file name proposed for saving the text.
QString ProposedFileName(TransferMode mode, const QString& text);

class RuleTextWindow : public QDialog {
    Q_OBJECT
public:
    RuleTextWindow(TransferMode mode, const QString& text, QWidget* parent = nullptr);

    // True when the text was taken and the window may close.
    using ImportAction = std::function<bool(const QString& text)>;
    void SetImportAction(ImportAction action) { import_ = std::move(action); }
    // For the rule exports: the text again, with or without the accounts; shows the check box.
    using AccountsExport = std::function<QString(bool with_accounts)>;
    void SetAccountsExport(AccountsExport exporter);

    // The file dialogs; tests put choosers in their place. An empty answer cancels.
    using FileChooser = std::function<QString(QWidget* parent, const QString& proposed)>;
    static void SetFileChoosers(FileChooser open, FileChooser save);

    TransferMode Mode() const { return mode_; }
    QString Text() const;

    void OpenFile();
    void SaveFile();

private:
    void OnAction();

    TransferMode mode_;
    QLabel* header_ = nullptr;
    QPlainTextEdit* content_ = nullptr;
    QPushButton* action_ = nullptr;
    QCheckBox* accounts_ = nullptr;
    QLabel* accounts_note_ = nullptr;
    ImportAction import_;
    AccountsExport export_;
};

}  // namespace gw::ui
