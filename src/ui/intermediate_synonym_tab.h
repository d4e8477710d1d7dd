#pragma once
// The intermediate rule window's tab "伪原创": the synonym table with its count of entries and
// its import and export as text files (GB18030, as the Windows program's GBK files read), the
// number of entries used per article and the paragraph shuffling strength.
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace gw::ui {

class FieldBinder;
class ItemEditorFrame;

// The number of lines a memo holds, as its line list counts them: a final line break starts no
// line of its own, an empty text has none.
int MemoLineCount(const QString& text);

class SynonymTab : public QWidget {
    Q_OBJECT
public:
    SynonymTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent = nullptr);

    // The file dialogs, replaceable by tests: the chosen path, or empty when cancelled.
    using FileChooser = std::function<QString(QWidget* parent, const QString& proposed)>;
    static void SetFileChoosers(FileChooser open, FileChooser save);

    // "导入词表": a chosen file that exists replaces the table with its lines.
    void ImportTable();
    // "导出词表": the table's lines into the chosen file.
    void ExportTable();

private:
    void ShowCount();

    ItemEditorFrame& frame_;
    QPlainTextEdit* table_ = nullptr;
    QLabel* count_ = nullptr;
};

}  // namespace gw::ui
