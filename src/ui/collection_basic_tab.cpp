/*
 * Builds the basic settings tab from controls that FieldBinder ties to columns of the current row,
 * so the tab keeps no data of its own. Fetch options are checkboxes, charset and order are choice
 * rows mapping captions to the stored numbers 0 to 2, and counts and limits are number fields. Two
 * memos hold one entry per line. The "全部" checkbox and the count field are kept consistent by
 * UpdateCount, which also runs on any change of the number fields.
 */
#include "ui/collection_basic_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/collection_form.h"
#include "ui/field_binder.h"
#include "ui/plan_form.h"
#include "ui/rule_hints.h"

namespace gw::ui {
namespace {

// The field is wide enough for about eight digits plus a margin. The accepted range and the
// fallback value go to the binder. For example, getnum takes 1 to 9999 with fallback 10.
QLineEdit* NumberField(FieldBinder& binder, QWidget* parent, const char* name, const char* column, int low, int high,
                       int fallback) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance("00000000") + 16);
    binder.BindNumber(field, column, low, high, fallback);
    return field;
}

}  // namespace

CollectionBasicTab::CollectionBasicTab(FieldBinder& binder, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_basic");
    auto* fetch = new QGroupBox("采集目标", this);
    auto* fetch_grid = new QGridLayout(fetch);
    fetch_grid->addWidget(AddCheck(binder, fetch, "isurlencode", "目标网址需要HTTP编码", "isurlencode", {}), 0, 0);
    fetch_grid->addWidget(AddCheck(binder, fetch, "Compresspage", "采集目标为压缩网页", "Compresspage", {}), 0, 1);
    fetch_grid->addWidget(AddCheck(binder, fetch, "RzDBCheckBox1", "目标需要启用缓存", "cachecontrol", {}), 1, 0);
    fetch_grid->addWidget(AddCheck(binder, fetch, "RzDBCheckBox2", "启用GET和POST混合模式", "usegetpost", {}), 1, 1);
    QWidget* use_ssl = AddCheck(binder, fetch, "RzDBCheckBox3", "启用SSL安全连接", "usessl", {});
    use_ssl->setToolTip(kUseSslHint);
    fetch_grid->addWidget(use_ssl, 2, 0);

    auto* order = new QWidget(this);
    auto* order_grid = new QGridLayout(order);
    order_grid->setContentsMargins(0, 0, 0, 0);
    AddChoiceRow(binder, order_grid, 0, "网页编码", "charset", "charset", {{"自动识别", 0}, {"UTF8", 1}, {"非UTF8", 2}});
    AddChoiceRow(binder, order_grid, 1, "采集顺序", "dbsort", "sort", {{"自下向上", 0}, {"自上向下", 1}, {"随机乱序", 2}});
    order_grid->setColumnStretch(2, 1);

    auto* count = new QGroupBox("采集条目数量", this);
    auto* count_row = new QHBoxLayout(count);
    getall_ = AddCheck(binder, count, "dbgetall", "全部", "getall", {});
    getnum_ = NumberField(binder, count, "dbgetnum", "getnum", 1, 9999, 10);
    count_row->addWidget(getall_);
    count_row->addWidget(new QLabel("指定数量:", count));
    count_row->addWidget(getnum_);
    count_row->addStretch(1);
    // Checking "全部" disables the count field at once, and unchecking it re-enables the field.
    connect(getall_, &QCheckBox::toggled, this, &CollectionBasicTab::UpdateCount);

    auto* limits = new QWidget(this);
    auto* limit_row = new QHBoxLayout(limits);
    limit_row->setContentsMargins(0, 0, 0, 0);
    auto* len_t = NumberField(binder, limits, "DBlen_t", "len_t", 0, 99999, 0);
    auto* lentl = NumberField(binder, limits, "lentl", "lentl", 1, 99999, 1);
    limit_row->addWidget(new QLabel("访问延时:", limits));
    limit_row->addWidget(NumberField(binder, limits, "accessdelay", "accessdelay", 0, 9999, 0));
    limit_row->addWidget(new QLabel("秒", limits));
    limit_row->addSpacing(24);
    limit_row->addWidget(new QLabel("可采集文章标题字数:", limits));
    limit_row->addWidget(len_t);
    limit_row->addWidget(new QLabel("至", limits));
    limit_row->addWidget(lentl);
    limit_row->addWidget(new QLabel("字", limits));
    limit_row->addStretch(1);
    // The count field may have been enabled by the binder's showing of the row.
    for (QLineEdit* field : {getnum_, len_t, lentl})
        connect(field, &QLineEdit::textChanged, this, &CollectionBasicTab::UpdateCount);

    urlattr_ = MakeMemo(this, "urlattr");
    binder.BindMemo(urlattr_, "urlattr");
    auto* ljxzlw = MakeMemo(this, "ljxzlw");
    binder.BindMemo(ljxzlw, "ljxzlw");
    // On leaving, each line is trimmed, blank lines are dropped and the lines are rejoined with CR
    // LF. The memo is rewritten only when that changes its text.
    OnLeave(ljxzlw, [ljxzlw] { ReplaceFieldText(ljxzlw, TidyLines(FieldText(ljxzlw))); });
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel("有效网址HTML属性名:", this), 0, 0);
    lists->addWidget(MakeHelpButton(this, "帮助：基本设置-HTML有效网址属性名",
                                    "每行一个HTML属性名，例如 href、src。这些属性中的相对网址将被补全为完整网址。属性名只能由英文字母、数字和下划线组成。"),
                     0, 1);
    lists->addWidget(new QLabel("网址修正例外", this), 0, 2);
    lists->addWidget(MakeHelpButton(this, "帮助：基本设置-网址修正例外",
                                    "每行一个字符串，含有其中任一字符串的链接（不区分大小写）不进行网址补全，例如 mailto: 与 javascript:。"),
                     0, 3);
    lists->addWidget(urlattr_, 1, 0, 1, 2);
    lists->addWidget(ljxzlw, 1, 2, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fetch);
    layout->addWidget(order);
    layout->addWidget(count);
    layout->addWidget(limits);
    layout->addLayout(lists, 1);
}

// While "全部" is unchecked, the count field follows the checkbox's own enabled state. When the
// binder disables the checkbox, the count field therefore stays disabled too.
void CollectionBasicTab::UpdateCount() {
    if (getall_->isChecked()) getnum_->setEnabled(false);
    else getnum_->setEnabled(getall_->isEnabled());
}

}  // namespace gw::ui
