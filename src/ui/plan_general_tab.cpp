/*
 * Lays out the plan's general tab in two groups. The first holds three rule rows, each a
 * RulePicker for one rule kind with a "..." button; the second holds the bound execution settings.
 * The pickers and buttons are only created and exposed here. PlanEditor connects them, fills them
 * and writes the chosen rule ids, while the numbers, choices and tick are bound to plan columns by
 * the plan_form helpers.
 */
#include "ui/plan_general_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/field_binder.h"
#include "ui/plan_form.h"
#include "ui/rule_picker.h"

namespace gw::ui {

PlanGeneralTab::PlanGeneralTab(FieldBinder& binder, store::Connection& db, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_general");
    auto* rules = new QGroupBox("规则", this);
    auto* rule_grid = new QGridLayout(rules);
    // The lambda fills the member pointers through its reference parameters, so every getter
    // returns a widget once the constructor ends. Each label carries a red asterisk.
    auto picker_row = [&](int row, const char* label, const char* name, store::ItemKind kind, const char* button_name,
                          const char* button_hint, RulePicker*& picker, QPushButton*& button) {
        auto* caption = new QLabel(QString(label) + "<span style='color:red'>*</span>", rules);
        // Each picker gets the connection and its rule kind; PlanEditor fills it later with
        // Refill.
        picker = new RulePicker(db, kind, rules);
        picker->setObjectName(name);
        caption->setBuddy(picker);
        button = new QPushButton("...", rules);
        button->setObjectName(button_name);
        button->setToolTip(button_hint);
        button->setAutoDefault(false);
        rule_grid->addWidget(caption, row, 0);
        rule_grid->addWidget(picker, row, 1);
        rule_grid->addWidget(button, row, 2);
    };
    picker_row(0, "采集规则:", "tc_cj", store::ItemKind::cj, "Btn_cj", "打开采集配置", cj_, cj_button_);
    picker_row(1, "中间规则:", "tc_mg", store::ItemKind::key, "Btn_mg", "打开中间配置", key_, key_button_);
    picker_row(2, "发布规则:", "tc_post", store::ItemKind::post, "Btn_post", "打开发布配置", post_, post_button_);
    rule_grid->setColumnStretch(1, 1);

    auto* work = new QGroupBox("执行", this);
    auto* grid = new QGridLayout(work);
    // The interval falls back to 30 seconds; dayaction and postnum fall back to 0, which their
    // unit labels describe as no limit.
    AddNumberRow(binder, grid, 0, "采集间隔:", "plandelay", "秒", "本方案中两篇文章之间的执行采集间隔时间", 30);
    AddNumberRow(binder, grid, 1, "方案执行次数:", "dayaction", "/天  0为不限制",
                 "本项用于自动工作时此方案每天的执行次数限定，手动采集不受次数限制，0为不限制每日自动执行次数", 0);
    AddNumberRow(binder, grid, 2, "文章发布数:", "postnum", "篇/方案  0为不限制",
                 "本项用于自动工作时每一次执行方案的文章成功发布数量限定\r手动采集不受此限制，0为不限制文章成功发布数量。", 0);
    // The combo's object name dbsort differs from its column postsort.
    auto* order = AddChoiceRow(binder, grid, 3, "发布顺序:", "dbsort", "postsort", {{"先发布文章", 0}, {"先上传文件", 1}});
    order->setToolTip("调整文件上传和文章发布的顺序");
    // The stored chkmode values are 0 to 3, with 3 meaning no check even though it is listed
    // first.
    AddChoiceRow(binder, grid, 4, "本地检查模式:", "chkmode", "chkmode",
                 {{"不检查重复", 3}, {"按网址检查", 0}, {"按标题检查", 1}, {"网址和标题", 2}});
    auto* selfchk = AddCheck(binder, work, "selfchk", "文章重复检查范围仅限本方案", "selfchk", {});
    // The tick spans all three columns of row 5.
    grid->addWidget(selfchk, 5, 0, 1, 3);
    grid->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rules);
    layout->addWidget(work);
    layout->addStretch(1);
}

}  // namespace gw::ui
