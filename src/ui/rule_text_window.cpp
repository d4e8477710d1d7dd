/*
 * A modal window for moving rule texts in and out: a header per TransferMode, an editable content
 * memo, and a File menu to open or save a text file. Import modes show Open and a 导入 button that
 * hands the text to import_, and the window closes only when that succeeds. Export modes show Save
 * and a 关闭 button. When an accounts exporter is set, a checkbox regenerates the text with or
 * without account data. File dialogs can be swapped for all windows through SetFileChoosers.
 */
#include "ui/rule_text_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cstdio>

#include "store/rule_text.h"

namespace gw::ui {
namespace {

// One instruction line per transfer mode. The empty string covers values outside the enum.
const char* HeaderText(TransferMode mode) {
    switch (mode) {
        case TransferMode::export_cleaning_group:
            return "整理规则数据导出，请复制规则文本或点击“文件”菜单保存规则文件";
        case TransferMode::import_cleaning_group:
            return "导入整理规则数据，请粘贴规则文本或点击“文件”菜单打开规则文件";
        case TransferMode::export_collection_rule:
            return "采集规则数据导出，请复制规则文本或点击“文件”菜单保存规则文件";
        case TransferMode::import_collection_rule:
            return "导入采集规则数据，请粘贴规则文本或点击“文件”菜单打开规则文件";
        case TransferMode::export_intermediate_rule:
            return "中间规则数据导出，请复制规则文本或点击“文件”菜单保存规则文件";
        case TransferMode::import_intermediate_rule:
            return "导入中间规则数据，请粘贴规则文本或点击“文件”菜单打开规则文件";
        case TransferMode::export_publish_rule:
            return "发布规则数据导出，请复制规则文本或点击“文件”菜单保存规则文件";
        case TransferMode::import_publish_rule:
            return "导入发布规则数据，请粘贴规则文本或点击“文件”菜单打开规则文件";
        case TransferMode::export_parameter_values:
            return "导出参数取值，请复制文本或点击“文件”菜单保存为文件";
        case TransferMode::import_parameter_values:
            return "导入参数取值，请粘贴文本或点击“文件”菜单打开文件";
    }
    return "";
}

// Function-local statics shared by every window. When empty, the Qt file dialogs are used.
RuleTextWindow::FileChooser& OpenChooser() {
    static RuleTextWindow::FileChooser chooser;
    return chooser;
}
RuleTextWindow::FileChooser& SaveChooser() {
    static RuleTextWindow::FileChooser chooser;
    return chooser;
}

constexpr const char* kFileFilter = "文本文件 (*.txt);;所有文件 (*)";

}  // namespace

// Treats even TransferMode values as imports.
bool IsImportMode(TransferMode mode) { return static_cast<int>(mode) % 2 == 0; }

// Cleaning groups and parameter values get an empty label.
QString TransferKindLabel(TransferMode mode) {
    switch (mode) {
        case TransferMode::export_collection_rule:
        case TransferMode::import_collection_rule: return "采集规则";
        case TransferMode::export_intermediate_rule:
        case TransferMode::import_intermediate_rule: return "中间规则";
        case TransferMode::export_publish_rule:
        case TransferMode::import_publish_rule: return "发布规则";
        default: return {};
    }
}

QString ProposedFileName(TransferMode mode, const QString& text) {
    const QString label = TransferKindLabel(mode);
    // Takes the text between "# <label>名称：" and the next "#". For example, "# 采集规则名称：新闻 #" gives
    // "新闻", which becomes "采集规则 - 新闻.txt".
    const QRegularExpression pattern("# " + QRegularExpression::escape(label) + "名称：([\\s\\S]*?)#");
    const QRegularExpressionMatch match = pattern.match(text);
    QString name = match.hasMatch() ? match.captured(1).trimmed() : QString();
    // A name becomes part of a file name: no folder separators.
    name.replace(QRegularExpression(R"([\\/:*?"<>|])"), "_");
    if (!name.isEmpty()) return label + " - " + name + ".txt";
    // Without a name the result is "未命名" plus the label. For example, "未命名发布规则.txt", or "未命名.txt"
    // when the label is empty.
    return "未命名" + label + ".txt";
}

// Affects every window opened afterwards. Empty functions bring the Qt dialogs back.
void RuleTextWindow::SetFileChoosers(FileChooser open, FileChooser save) {
    OpenChooser() = std::move(open);
    SaveChooser() = std::move(save);
}

RuleTextWindow::RuleTextWindow(TransferMode mode, const QString& text, QWidget* parent)
    : QDialog(parent), mode_(mode) {
    setObjectName("Tfrm_IO");
    setWindowTitle("导入导出");
    setModal(true);
    // The window is not deleted on close, so the caller can still read it after it runs.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(640, 480);

    auto* menu_bar = new QMenuBar(this);
    QMenu* file = menu_bar->addMenu("文件");
    QAction* open = file->addAction("打开...", this, &RuleTextWindow::OpenFile);
    open->setObjectName("Mopen");
    QAction* save = file->addAction("保存为...", this, &RuleTextWindow::SaveFile);
    save->setObjectName("Msave");
    file->addSeparator();
    QAction* quit = file->addAction("退出", this, &QDialog::close);
    quit->setObjectName("Mquit");
    (IsImportMode(mode) ? save : open)->setVisible(false);

    header_ = new QLabel(HeaderText(mode), this);
    header_->setObjectName("Lheader");
    header_->setWordWrap(true);
    content_ = new QPlainTextEdit(this);
    content_->setObjectName("Mcontent");
    content_->setToolTip("请在本编辑栏复制/粘贴或使用菜单打开/保存");
    content_->setLineWrapMode(QPlainTextEdit::NoWrap);
    content_->setPlainText(text);
    accounts_ = new QCheckBox("包含账号和密码", this);
    accounts_->setObjectName("Chk_accounts");
    accounts_note_ = new QLabel("默认不导出密码、账号列表和 Cookie：这些段落留空。勾选后文本中含有这些机密内容，请勿公开分享。", this);
    accounts_note_->setObjectName("Laccounts");
    accounts_note_->setWordWrap(true);
    // The accounts row stays hidden until SetAccountsExport supplies an exporter.
    accounts_->setVisible(false);
    accounts_note_->setVisible(false);
    action_ = new QPushButton(IsImportMode(mode) ? "导入" : "关闭", this);
    action_->setObjectName("btn_IOdo");
    action_->setAutoDefault(false);

    auto* accounts_row = new QHBoxLayout;
    accounts_row->addWidget(accounts_);
    accounts_row->addWidget(accounts_note_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(action_);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu_bar);
    layout->addWidget(header_);
    layout->addWidget(content_, 1);
    layout->addLayout(accounts_row);
    layout->addLayout(buttons);

    connect(action_, &QPushButton::clicked, this, &RuleTextWindow::OnAction);
    // Each toggle replaces the content with a freshly exported text, which discards any edits made
    // in the memo.
    connect(accounts_, &QCheckBox::toggled, this, [this](bool with_accounts) {
        if (export_) content_->setPlainText(export_(with_accounts));
    });
}

void RuleTextWindow::SetAccountsExport(AccountsExport exporter) {
    export_ = std::move(exporter);
    // Both the checkbox and the note follow whether an exporter is set; an empty exporter hides
    // them again.
    accounts_->setVisible(static_cast<bool>(export_));
    accounts_note_->setVisible(static_cast<bool>(export_));
}

// Line breaks as the files and the stored values have them.
QString RuleTextWindow::Text() const { return content_->toPlainText().replace("\n", "\r\n"); }

void RuleTextWindow::OnAction() {
    // In an export, the button only closes the window.
    if (!IsImportMode(mode_)) {
        accept();
        return;
    }
    // The window closes only when an import handler exists and returns true. Otherwise it stays
    // open with the text.
    if (import_ && import_(Text())) accept();
}

void RuleTextWindow::OpenFile() {
    FileChooser& chooser = OpenChooser();
    // An open chooser gets an empty proposed name, and an empty path cancels.
    const QString path = chooser ? chooser(this, {})
                                 : QFileDialog::getOpenFileName(this, "打开", QDir::homePath(), kFileFilter);
    if (path.isEmpty()) return;
    QFile file(path);
    // A read failure goes to stderr and leaves the content unchanged.
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.toLocal8Bit().constData(),
                     file.errorString().toLocal8Bit().constData());
        return;
    }
    const QByteArray bytes = file.readAll();
    // The file's bytes are turned into text by store::ReadRuleTextFile before they are shown.
    const std::string text = store::ReadRuleTextFile(std::string_view(bytes.constData(), bytes.size()));
    content_->setPlainText(QString::fromStdString(text));
}

void RuleTextWindow::SaveFile() {
    // The proposed name is taken from the text as it stands now, so an edited rule name changes
    // it.
    const QString proposed = ProposedFileName(mode_, Text());
    FileChooser& chooser = SaveChooser();
    const QString path = chooser ? chooser(this, proposed)
                                 : QFileDialog::getSaveFileName(this, "保存为", QDir::home().filePath(proposed),
                                                                kFileFilter);
    if (path.isEmpty()) return;
    // Text() already has CRLF line breaks; RuleTextFileBytes turns it into the file's bytes.
    const std::string bytes = store::RuleTextFileBytes(Text().toStdString());
    QFile file(path);
    // Failing to open the file or writing fewer bytes than given is logged to stderr, and the
    // window stays as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.toLocal8Bit().constData(),
                     file.errorString().toLocal8Bit().constData());
    }
}

}  // namespace gw::ui
