/*
 * Builds the download tab: a switch and three one-entry-per-line memos, each bound through
 * FieldBinder to a column of the current row. The header's accessors hand these controls to other
 * parts of the rule window. A help button explains the fields, and a test button runs the "文件网址"
 * step for this tab. On leaving, the dynamic address memo is tidied into trimmed, non-blank CR LF
 * lines.
 */
#include "ui/collection_download_tab.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/collection_form.h"
#include "ui/field_binder.h"
#include "ui/plan_form.h"

namespace gw::ui {

CollectionDownloadTab::CollectionDownloadTab(FieldBinder& binder, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_down");
    auto* note = new QLabel("通过下方设置可以下载各种类型文件，但使用动态下载会导致系统稳定性和速度降低", this);
    note->setStyleSheet("color: maroon");
    note->setWordWrap(true);
    down_ = AddCheck(binder, this, "DBdown", "启用下载", "down", {});
    filedownsign_ = MakeMemo(this, "filedownsign");
    binder.BindMemo(filedownsign_, "filedownsign");
    filetype_ = MakeMemo(this, "DBfiletype");
    binder.BindMemo(filetype_, "filetype");
    filedownurl_ = MakeMemo(this, "DBfiledownurl");
    binder.BindMemo(filedownurl_, "filedownurl");
    // Only this list is tidied when focus leaves it. The attribute and extension memos keep the
    // text exactly as it was typed.
    QPlainTextEdit* dynamic = filedownurl_;
    OnLeave(dynamic, [dynamic] { ReplaceFieldText(dynamic, TidyLines(FieldText(dynamic))); });

    auto* top = new QHBoxLayout;
    top->addWidget(down_);
    top->addWidget(MakeHelpButton(this, "帮助：文件下载",
                                  "启用下载后，数据项中由“文件网址HTML属性名”（每行一个，如 src）指向、且扩展名在“下载文件扩展名”"
                                  "（每行一个，不带点）之中的文件将被下载。“动态下载Url”每行一个不带参数的下载地址或其中含有的字符串，"
                                  "thunder://、flashget://、qqdl:// 表示相应下载工具的链接。"));
    top->addStretch(1);
    top->addWidget(StepTestButton(this, "Btn_test_down", "文件网址"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("文件网址HTML属性名:", this), 0, 0);
    grid->addWidget(new QLabel("下载文件扩展名:", this), 0, 1);
    grid->addWidget(new QLabel("动态下载Url:", this), 0, 2);
    grid->addWidget(filedownsign_, 1, 0);
    grid->addWidget(filetype_, 1, 1);
    grid->addWidget(filedownurl_, 1, 2);
    grid->setColumnStretch(2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(top);
    layout->addLayout(grid, 1);
}

}  // namespace gw::ui
