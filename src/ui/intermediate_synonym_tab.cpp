/*
 * Builds the tab that edits the synonym table, the number of its entries used and the paragraph
 * shuffle strength, with each field bound through the FieldBinder to a column of the frame's
 * current row. The label under the memo is recounted on every text change, so it follows loads as
 * well as typing. Import and export do nothing while the frame has no current item. They get a
 * path from a process-wide chooser, or from a Qt file dialog when none is set, and pass the text
 * through the store's rule text conversions on the way in and out.
 */
#include "ui/intermediate_synonym_tab.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "store/rule_text.h"
#include "ui/field_binder.h"
#include "ui/item_editor_frame.h"
#include "ui/rule_form.h"

namespace gw::ui {
namespace {

// One filter string serves both dialogs: text files are offered first, then all files.
constexpr const char* kFileFilter = "文本文件 (*.txt);;所有文件 (*)";

// Function-local statics hold the choosers that SetFileChoosers sets, shared by every SynonymTab
// in the process. Each starts empty, and an empty chooser makes the tab fall back to QFileDialog.
SynonymTab::FileChooser& OpenChooser() {
    static SynonymTab::FileChooser chooser;
    return chooser;
}

SynonymTab::FileChooser& SaveChooser() {
    static SynonymTab::FileChooser chooser;
    return chooser;
}

}  // namespace

// Counts lines as the memo lists them. For example, "a\nb" has one break and no final break, so it
// counts 2. "a\nb\n" also counts 2, because the final break starts no line. "\n" counts 1, a
// single empty line.
int MemoLineCount(const QString& text) {
    if (text.isEmpty()) return 0;
    const int breaks = static_cast<int>(text.count('\n'));
    return text.endsWith('\n') ? breaks : breaks + 1;
}

// Both choosers are replaced together for all tabs; passing empty functions brings the dialogs
// back.
void SynonymTab::SetFileChoosers(FileChooser open, FileChooser save) {
    OpenChooser() = std::move(open);
    SaveChooser() = std::move(save);
}

// frame_ is held by reference, so the frame must outlive the tab.
SynonymTab::SynonymTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setObjectName("Tab_synonyms");
    auto* words = new QGroupBox("替换词表:", this);
    auto* words_layout = new QVBoxLayout(words);
    words_layout->addWidget(Note(words, "词条格式1：旧词=新词; 词条格式2：旧词=新词1=新词2…=新词N", kNoteMaroon));
    table_ = MemoField(binder, words, "Synword", "synword");
    table_->setToolTip("多个词条请换行");
    words_layout->addWidget(table_, 1);
    count_ = new QLabel(words);
    count_->setObjectName("Lsynwordnum");
    auto* import_button = new QPushButton("导入词表", words);
    import_button->setObjectName("Btn_synimport");
    auto* export_button = new QPushButton("导出词表", words);
    export_button->setObjectName("Btn_synexport");
    // The field accepts 0 to 999999 with a default of 0; the tooltip says 0 means no limit.
    QLineEdit* use = NumberField(binder, words, "usenum", "usenum", 0, 999999, 0);
    use->setToolTip("为0时不限制数量");
    auto* use_label = new QLabel("词条使用数：", words);
    use_label->setBuddy(use);
    auto* row = new QHBoxLayout;
    row->addWidget(count_);
    row->addSpacing(16);
    row->addWidget(use_label);
    row->addWidget(use);
    row->addStretch(1);
    // With autoDefault off, Enter in a field of the dialog does not press import or export.
    for (QPushButton* button : {import_button, export_button}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    words_layout->addLayout(row);

    auto* options = new QGroupBox("功能选项", this);
    auto* options_layout = new QHBoxLayout(options);
    // The strength ranges from 0 to 10 and is stored in "psortlevel"; the note beside it says 0
    // turns the feature off.
    QLineEdit* shuffle = NumberField(binder, options, "RzDBSpinner1", "psortlevel", 0, 10, 0);
    auto* shuffle_label = new QLabel("段落乱序强度:", options);
    shuffle_label->setBuddy(shuffle);
    options_layout->addWidget(shuffle_label);
    options_layout->addWidget(shuffle);
    options_layout->addWidget(Note(options, "0为不使用", kNoteGrey));
    options_layout->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(words, 1);
    layout->addWidget(options);

    connect(table_, &QPlainTextEdit::textChanged, this, &SynonymTab::ShowCount);
    connect(import_button, &QPushButton::clicked, this, &SynonymTab::ImportTable);
    connect(export_button, &QPushButton::clicked, this, &SynonymTab::ExportTable);
    // Shows the count for the memo as it stands at construction; later loads into the memo emit
    // textChanged and recount.
    ShowCount();
}

void SynonymTab::ShowCount() { count_->setText("共计：" + QString::number(MemoLineCount(table_->toPlainText()))); }

void SynonymTab::ImportTable() {
    // Without a current item there is no row for the imported table to go to.
    if (frame_.CurrentItemId() == 0) return;
    FileChooser& chooser = OpenChooser();
    // Opening passes an empty proposed name to the chooser.
    const QString path = chooser ? chooser(this, {})
                                 : QFileDialog::getOpenFileName(this, "导入词表", QDir::homePath(), kFileFilter);
    // Directories and paths that do not exist are ignored, and the table stays unchanged.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    QFile file(path);
    // A file that cannot be opened is reported only on stderr; the table keeps its text.
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "synonym table not read from %s: %s\n", path.toLocal8Bit().constData(),
                     file.errorString().toLocal8Bit().constData());
        return;
    }
    const QByteArray bytes = file.readAll();
    // The store routine turns the file's bytes into text. The line ends are then normalised to
    // "\n", so "\r\n" and lone "\r" both split entries.
    const std::string text = store::ReadRuleTextFile(std::string_view(bytes.constData(), bytes.size()));
    // The bound memo hands the new table to the row.
    table_->setPlainText(QString::fromStdString(text).replace("\r\n", "\n").replace('\r', '\n'));
}

void SynonymTab::ExportTable() {
    if (frame_.CurrentItemId() == 0) return;
    FileChooser& chooser = SaveChooser();
    const QString proposed = "伪原创词表.txt";
    const QString path = chooser ? chooser(this, proposed)
                                 : QFileDialog::getSaveFileName(this, "导出词表", QDir::home().filePath(proposed),
                                                                kFileFilter);
    if (path.isEmpty()) return;
    // The memo's text goes through the store's file byte conversion, the inverse of the reading
    // that import uses.
    const std::string bytes = store::RuleTextFileBytes(table_->toPlainText().toStdString());
    QFile file(path);
    // Both a failed open and a write of fewer bytes than the text holds report the file's error on
    // stderr; the user sees no message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        std::fprintf(stderr, "synonym table not written to %s: %s\n", path.toLocal8Bit().constData(),
                     file.errorString().toLocal8Bit().constData());
    }
}

}  // namespace gw::ui
