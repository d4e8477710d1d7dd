/*
 * A test window in which a rule and a page source are pasted into two editable memos. A button
 * runs engine::RunRuleTest and writes the matches and groups into two read-only memos. Two
 * checkboxes pass the ignore-case and global options. A refusal from the engine is shown as a
 * message instead of results.
 */
#include "ui/rule_test_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "engine/rule_test.h"
#include "ui/field_binder.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

// A non-wrapping memo with an object name. The result boxes are read-only.
QPlainTextEdit* Box(QWidget* parent, const char* name, bool read_only) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(read_only);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

}  // namespace

RuleTestWindow::RuleTestWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("TFrm_test");
    setWindowTitle("规则测试");
    rule_ = Box(this, "test_rule", false);
    source_ = Box(this, "test_source", false);
    matches_ = Box(this, "test_matches", true);
    groups_ = Box(this, "test_groups", true);
    ignore_case_ = new QCheckBox("忽略大小写", this);
    ignore_case_->setObjectName("test_ignorecase");
    // Both options start checked, so a first test is global and ignores case.
    ignore_case_->setChecked(true);
    global_ = new QCheckBox("全局", this);
    global_->setObjectName("test_global");
    global_->setChecked(true);
    auto* run = new QPushButton("测试", this);
    run->setObjectName("test_run");
    run->setAutoDefault(false);
    connect(run, &QPushButton::clicked, this, &RuleTestWindow::RunTest);
    auto* close = new QPushButton("关闭", this);
    close->setObjectName("test_close");
    close->setAutoDefault(false);
    // Closing rejects the dialog; it does not run or keep anything.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("规则", this), 0, 0);
    grid->addWidget(new QLabel("网页源码", this), 0, 1);
    grid->addWidget(rule_, 1, 0);
    grid->addWidget(source_, 1, 1);
    grid->addWidget(new QLabel("匹配结果项", this), 2, 0);
    grid->addWidget(new QLabel("匹配结果子项(文章编号、标题、内容、区域等)", this), 2, 1);
    grid->addWidget(matches_, 3, 0);
    grid->addWidget(groups_, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ignore_case_);
    buttons->addWidget(global_);
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(close);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // Rows 1 and 3, the input and result memos, share any extra height equally.
    grid->setRowStretch(1, 1);
    grid->setRowStretch(3, 1);
    resize(900, 600);
}

void RuleTestWindow::RunTest() {
    // Both memo texts go through MemoToColumn before the engine, and the results come back through
    // ColumnToMemo, so line breaks match the stored form.
    const engine::RuleTestResult result = engine::RunRuleTest(MemoToColumn(rule_->toPlainText()),
                                                              MemoToColumn(source_->toPlainText()),
                                                              ignore_case_->isChecked(), global_->isChecked());
    // On a refusal, the results of the previous run stay in the boxes.
    if (result.refusal) {
        ShowInformation(this, QString::fromStdString(*result.refusal));
        return;
    }
    matches_->setPlainText(ColumnToMemo(QString::fromStdString(result.matches)));
    groups_->setPlainText(ColumnToMemo(QString::fromStdString(result.groups)));
}

}  // namespace gw::ui
