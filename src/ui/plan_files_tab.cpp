/*
 * Builds the tab for a plan's downloaded files: four ticks, plus rows for the file name prefix,
 * the download folder and the dated subfolder style. Each control is bound to a plan column
 * through the plan_form helpers. The browse button fills the folder row through a replaceable
 * chooser, which by default is a Qt folder dialog.
 */
#include "ui/plan_files_tab.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/field_binder.h"
#include "ui/plan_form.h"

namespace gw::ui {

PlanFilesTab::PlanFilesTab(FieldBinder& binder, QWidget* parent) : QWidget(parent), binder_(binder) {
    setObjectName("Tab_files");
    // By default the folder dialog opens at the row's current text; SetFolderChooser replaces this
    // lambda.
    choose_folder_ = [](QWidget* owner, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, "本地下载目录", start);
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AddCheck(binder, this, "forcepost", "文件传送失败时强制发布文章", "forcepost",
                               "在下载或上传文件发生错误后，仍然继续发布该篇文章，此功能不影响自动采集"));
    layout->addWidget(AddCheck(binder, this, "keepfilename", "使用下载文件原名", "keepfilename",
                               "勾选本项时，采集下载的文件将保留原名。\r如果无法获取文件名，则使用自动编号文件名。"));
    layout->addWidget(AddCheck(binder, this, "deldownfile", "发布后本地自动删除下载文件", "deldownfile", {}));
    layout->addWidget(AddCheck(binder, this, "delerrfile", "图片下载失败时从文章删除", "delerrfile",
                               "在下载图片文件失败时，将图片代码从文章中删除"));

    auto* grid = new QGridLayout;
    auto* holder = new QWidget(this);
    holder->setLayout(grid);
    grid->setContentsMargins(0, 0, 0, 0);
    AddTextRow(binder, grid, 0, "新文件名前缀:", "prename");
    filepath_ = AddTextRow(binder, grid, 1, "本地下载目录:", "filepath");
    auto* browse = new QPushButton("浏览..", holder);
    browse->setObjectName("Btn_filepath");
    browse->setAutoDefault(false);
    grid->addWidget(browse, 1, 2);
    // Each entry carries its ymdir value, 0 for no subfolder up to 4.
    AddChoiceRow(binder, grid, 2, "本地子目录:", "ymdir", "ymdir",
                 {{"不使用", 0}, {"格式：年月", 1}, {"格式：年月/日", 2}, {"格式：年/月/日", 3}, {"格式：年/月日", 4}});
    grid->setColumnStretch(1, 1);
    layout->addWidget(holder);
    layout->addStretch(1);
    connect(browse, &QPushButton::clicked, this, &PlanFilesTab::OnBrowse);
}

void PlanFilesTab::OnBrowse() {
    // When the folder row is disabled, browsing leaves it untouched.
    if (!filepath_->isEnabled()) return;
    const QString chosen = choose_folder_(this, filepath_->text());
    // A cancelled dialog gives an empty string, and a folder that does not exist is ignored as
    // well.
    if (chosen.isEmpty() || !QDir(chosen).exists()) return;
    // The path is stored with the platform's separators, so C:/dl becomes C:\dl on Windows.
    filepath_->setText(QDir::toNativeSeparators(chosen));
    // As if typed: the binder writes it and Apply is enabled.
    emit filepath_->textEdited(filepath_->text());
}

}  // namespace gw::ui
