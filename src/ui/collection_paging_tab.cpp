/*
 * Builds the "数据分页" tab as two inner pages, logic and collection, whose fields are bound to rule
 * columns through the shared FieldBinder. Both page drop-downs bind the same spfrompage column.
 * Both check boxes bind subpageflag, with 2 for logic and 1 for collection, so the column names
 * one mode at a time. FillPages refills the drop-downs from the frame's pagesname field and then
 * has the binder reload them. UpdateState disables the page of the mode not in use, and FillTest
 * reads the widgets by object name for the step tests.
 */
#include "ui/collection_paging_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <variant>

#include "rules/text.h"
#include "store/loaders.h"
#include "ui/collection_form.h"
#include "ui/field_binder.h"
#include "ui/item_editor_frame.h"
#include "ui/message_service.h"
#include "ui/plan_form.h"

namespace gw::ui {
namespace {

// Given to CheckFieldSyntax as the message for a rule memo whose tags fail the general check.
constexpr const char* kTagMisuse = "规则标记使用错误，请修改";

// The object name and the bound column can differ, as dbeURLpage does with URLpage. TextOf and
// FillTest look fields up by object name, not by column.
QLineEdit* OneLine(FieldBinder& binder, QWidget* parent, const char* name, const char* column) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    binder.BindText(field, column);
    // Enter is refused, but pasted text may hold line breaks: the first line stays.
    OnLeave(field, [field] {
        // find_first_of returns npos when there is no line break, and substr(0, npos) then keeps
        // the whole text; "a.html\r\nb.html" becomes "a.html" before the blanks are trimmed.
        const std::string text = FieldText(field);
        ReplaceFieldText(field, rules::TrimBlanks(text.substr(0, text.find_first_of("\r\n"))));
    });
    return field;
}

// Up to 19 characters of digits and "."; left with no whole number, it holds "1".
QLineEdit* CounterField(FieldBinder& binder, QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    // The limit matches the 19 zeros used below to size the field.
    field->setMaxLength(19);
    // The pattern admits any run of digits and dots, including empty text and "1.2.3", so the
    // leave check below still has to reject non-integers.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), field));
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance("0000000000000000000") + 16);
    // Here the object name doubles as the bound column.
    binder.BindText(field, name);
    OnLeave(field, [field] {
        bool whole = false;
        // toLongLong fails on "", on "1.5" and on "9999999999999999999", which exceeds the int64
        // range, so each becomes "1"; "007" parses as 7 and keeps its text.
        field->text().trimmed().toLongLong(&whole);
        // A disabled field belongs to the unused mode, so it neither takes focus nor shows the
        // message.
        if (whole || !field->isEnabled()) return;
        ReplaceFieldText(field, "1");
        // Focus returns so the user corrects the value at once.
        field->setFocus(Qt::OtherFocusReason);
        ShowInformation(field->window(), "此处必须填写数字");
    });
    return field;
}

// A rule memo bound to column. On leaving, blanks are trimmed only when CheckFieldSyntax returns
// true, so a failing text stays exactly as typed.
QPlainTextEdit* RuleMemo(FieldBinder& binder, QWidget* parent, const char* name, const char* column) {
    QPlainTextEdit* memo = MakeMemo(parent, name);
    binder.BindMemo(memo, column);
    OnLeave(memo, [memo] {
        if (CheckFieldSyntax(memo, rules::RuleTextKind::general, kTagMisuse))
            ReplaceFieldText(memo, rules::TrimBlanks(FieldText(memo)));
    });
    return memo;
}

// The row is created under the field's current parent, so the field must already have its parent.
// The field is moved into the row with stretch 1, the buttons keep their own size, and the caller
// places the returned row in a layout.
QWidget* WithButtons(QWidget* field, std::initializer_list<QWidget*> buttons) {
    auto* row = new QWidget(field->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    field->setParent(row);
    layout->addWidget(field, 1);
    for (QWidget* button : buttons) {
        button->setParent(row);
        layout->addWidget(button);
    }
    return row;
}

// Searches the tab's descendants for a line edit and then for a plain text edit with this object
// name. Memo text passes through MemoToColumn into its column form, and an unknown name gives an
// empty string.
std::string TextOf(const QWidget* tab, const char* name) {
    if (const auto* line = tab->findChild<QLineEdit*>(name)) return line->text().toStdString();
    if (const auto* memo = tab->findChild<QPlainTextEdit*>(name)) return MemoToColumn(memo->toPlainText());
    return {};
}

}  // namespace

CollectionPagingTab::CollectionPagingTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent)
    : QWidget(parent), binder_(binder), frame_(frame) {
    setObjectName("Tab_subpage");
    inner_ = new QTabWidget(this);
    inner_->setObjectName("PC_subpage");
    // The mode tabs sit below the pages.
    inner_->setTabPosition(QTabWidget::South);

    logic_ = new QWidget(inner_);
    logic_->setObjectName("TS_logic");
    logic_flag_ = new QCheckBox("使用逻辑方式", logic_);
    logic_flag_->setObjectName("subpageflag2");
    // The collection check box binds this same column with 1.
    binder.BindFlag(logic_flag_, "subpageflag", 2);
    logic_page_ = new QComboBox(logic_);
    logic_page_->setObjectName("spfrompage");
    // The collection page's drop-down binds this same column, so choosing a page on either inner
    // page changes both.
    binder.BindTextChoice(logic_page_, "spfrompage");
    auto* split = OneLine(binder, logic_, "subpageRL2", "subpageRL2");
    auto* compose = OneLine(binder, logic_, "subpageurl2", "subpageurl2");
    auto* start = CounterField(binder, logic_, "subpagestart");
    auto* end = CounterField(binder, logic_, "subpageend");
    auto* step = new QLineEdit(logic_);
    step->setObjectName("subpagestep");
    binder.BindNumber(step, "subpagestep", 1, 999999999999999, 1);
    auto* code = MakeMemo(logic_, "subpagecode");
    binder.BindMemo(code, "subpagecode");
    auto* endcode = MakeMemo(logic_, "subpageendcode");
    binder.BindMemo(endcode, "subpageendcode");
    auto* logic_grid = new QGridLayout(logic_);
    auto* logic_top = new QHBoxLayout;
    logic_top->addWidget(logic_flag_);
    logic_top->addWidget(MakeHelpButton(logic_, "帮助：数据分页-逻辑方式",
                                        "分解当前页网址（<%fileid%>标记分页地址），再由分页增量<%step%>从起始编号到结束编号逐页合成分页网址。"
                                        "分页特征码用于判断页面是否有效，尾页特征码用于判断是否已到最后一页。"));
    logic_top->addStretch(1);
    // The step name must be a key in RunCollectionStepTest's tables; here it selects logic_paging.
    logic_top->addWidget(StepTestButton(logic_, "Btn_test_subpage2", "逻辑分页"));
    logic_grid->addLayout(logic_top, 0, 0, 1, 2);
    logic_grid->addWidget(new QLabel("所属采集页:", logic_), 1, 0);
    logic_grid->addWidget(logic_page_, 1, 1);
    logic_grid->addWidget(new QLabel("当前网址分解", logic_), 2, 0);
    logic_grid->addWidget(
        WithButtons(split, {MakeTagButton(logic_, "TB6", split, {{"分页地址", "<%fileid%>", true}}),
                            StepTestButton(logic_, "Btn_test_subpagerl2", "当前网址分解")}),
        2, 1);
    auto* counters = new QHBoxLayout;
    counters->addWidget(new QLabel("起始编号", logic_));
    counters->addWidget(start);
    counters->addWidget(new QLabel("结束编号", logic_));
    counters->addWidget(end);
    counters->addWidget(new QLabel("步长", logic_));
    counters->addWidget(step);
    counters->addStretch(1);
    logic_grid->addWidget(new QLabel("分页增量:", logic_), 3, 0);
    logic_grid->addLayout(counters, 3, 1);
    logic_grid->addWidget(new QLabel("分页网址合成", logic_), 4, 0);
    logic_grid->addWidget(WithButtons(compose, {MakeTagButton(logic_, "TB7", compose,
                                                              {{"分页地址", "<%fileid%>", false},
                                                               {"分页增量", "<%step%>", false}})}),
                          4, 1);
    auto* signature = new QGridLayout;
    auto* codevalid = new QComboBox(logic_);
    codevalid->setObjectName("spcodevalid");
    // The stored value is the item data, not the index: 有效页 is 1 at index 0, while the end
    // drop-down lists 0 first.
    codevalid->addItem("有效页", QVariant::fromValue<qlonglong>(1));
    codevalid->addItem("无效页", QVariant::fromValue<qlonglong>(0));
    binder.BindChoice(codevalid, "spcodevalid");
    auto* endvalid = new QComboBox(logic_);
    endvalid->setObjectName("spendcodevalid");
    endvalid->addItem("非尾页", QVariant::fromValue<qlonglong>(0));
    endvalid->addItem("是尾页", QVariant::fromValue<qlonglong>(1));
    binder.BindChoice(endvalid, "spendcodevalid");
    signature->addWidget(new QLabel("分页特征码", logic_), 0, 0);
    signature->addWidget(codevalid, 0, 1);
    signature->addWidget(new QLabel("尾页特征码", logic_), 0, 2);
    signature->addWidget(endvalid, 0, 3);
    signature->addWidget(code, 1, 0, 1, 2);
    signature->addWidget(endcode, 1, 2, 1, 2);
    logic_grid->addLayout(signature, 5, 0, 1, 2);
    // Row 5 holds the two signature memos, which take the spare height.
    logic_grid->setRowStretch(5, 1);
    logic_grid->setColumnStretch(1, 1);

    collect_ = new QWidget(inner_);
    collect_->setObjectName("TS_collect");
    collect_flag_ = new QCheckBox("使用采集方式", collect_);
    collect_flag_->setObjectName("subpageflag");
    binder.BindFlag(collect_flag_, "subpageflag", 1);
    collect_page_ = new QComboBox(collect_);
    collect_page_->setObjectName("spfrompage2");
    binder.BindTextChoice(collect_page_, "spfrompage");
    auto* most = new QLineEdit(collect_);
    most->setObjectName("RzDBNumericEdit1");
    most->setMaximumWidth(most->fontMetrics().horizontalAdvance("0000000") + 16);
    binder.BindNumber(most, "subpagemax", 2, 2000, 500);
    auto* area = RuleMemo(binder, collect_, "DBMRLpage", "RLpage");
    auto* links = RuleMemo(binder, collect_, "DBMRLpageurl", "RLpageurl");
    // The object name is dbeURLpage but the column is URLpage; FillTest relies on the object name.
    auto* link_compose = OneLine(binder, collect_, "dbeURLpage", "URLpage");
    auto* collect_grid = new QGridLayout(collect_);
    auto* collect_top = new QHBoxLayout;
    collect_top->addWidget(collect_flag_);
    collect_top->addWidget(MakeHelpButton(collect_, "帮助：数据分页-采集方式",
                                          "在所属采集页中截取分页区域，再用分页分析规则的<%fileid%>截取每个分页的地址，"
                                          "分页网址合成留空时直接使用截取到的地址。最大分页数为2至2000。"));
    collect_top->addStretch(1);
    collect_grid->addLayout(collect_top, 0, 0, 1, 3);
    collect_grid->addWidget(new QLabel("所属采集页:", collect_), 1, 0);
    collect_grid->addWidget(collect_page_, 1, 1);
    auto* most_row = new QHBoxLayout;
    most_row->addWidget(new QLabel("最大分页数:", collect_));
    most_row->addWidget(most);
    most_row->addStretch(1);
    collect_grid->addLayout(most_row, 1, 2);
    auto* area_head = new QHBoxLayout;
    area_head->addWidget(new QLabel("分页区域规则", collect_));
    area_head->addStretch(1);
    area_head->addWidget(MakeTagButton(collect_, "TB8", area,
                                       {{"区域标记", "<%content%>", true}, {"变量标记", "<%var%>", false}}));
    area_head->addWidget(StepTestButton(collect_, "Btn_test_rlpage", "分页区域规则"));
    auto* links_head = new QHBoxLayout;
    // The red asterisk marks the links rule as required.
    links_head->addWidget(new QLabel("分页分析规则<span style='color:red'>*</span>", collect_));
    links_head->addStretch(1);
    links_head->addWidget(MakeTagButton(collect_, "TB9", links,
                                        {{"分页地址", "<%fileid%>", true}, {"变量标记", "<%var%>", false}}));
    links_head->addWidget(StepTestButton(collect_, "Btn_test_subpage", "分页分析规则"));
    collect_grid->addLayout(area_head, 2, 0, 1, 3);
    collect_grid->addWidget(area, 3, 0, 1, 3);
    collect_grid->addLayout(links_head, 4, 0, 1, 3);
    collect_grid->addWidget(links, 5, 0, 1, 3);
    collect_grid->addWidget(new QLabel("分页网址合成", collect_), 6, 0);
    collect_grid->addWidget(
        WithButtons(link_compose, {MakeTagButton(collect_, "TB10", link_compose, {{"分页地址", "<%fileid%>", false}}),
                                   StepTestButton(collect_, "Btn_test_urlpage", "分页网址合成")}),
        6, 1, 1, 2);
    collect_grid->setColumnStretch(2, 1);

    inner_->addTab(logic_, "逻辑方式");
    inner_->addTab(collect_, "采集方式");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(inner_);

    // Switching inner pages reapplies the disabling from the stored flag.
    connect(inner_, &QTabWidget::currentChanged, this, &CollectionPagingTab::UpdateState);
    // The check boxes stay enabled in UpdateState, so ticking one is how the user turns on a
    // disabled page.
    for (QCheckBox* flag : {logic_flag_, collect_flag_}) {
        QWidget* own = flag == logic_flag_ ? logic_ : collect_;
        // clicked fires only on user action, not on setChecked. Unticking does nothing here; the
        // editor calls UpdateState when the binder reports that subpageflag was edited.
        connect(flag, &QCheckBox::clicked, this, [this, own](bool checked) {
            if (!checked) return;
            for (QWidget* control : own->findChildren<QWidget*>()) control->setEnabled(true);
            // Enabling alone changes no column, so the frame is told that the row changed.
            frame_.MarkChanged();
        });
    }
}

void CollectionPagingTab::FillPages() {
    // A pagesname that is not text, such as a null value, yields an empty list.
    const store::FieldValue value = frame_.Field("pagesname");
    const auto* text = std::get_if<std::string>(&value);
    // Each line is trimmed and blank lines are skipped: "a", "", " b " give the two entries "a"
    // and "b".
    const std::vector<std::string> pages = store::ColumnLines(text ? *text : std::string());
    for (QComboBox* box : {logic_page_, collect_page_}) {
        // Clearing first keeps repeated calls, from showing the rule and from showing the tab,
        // from doubling the entries.
        box->clear();
        for (const std::string& page : pages) {
            const std::string name = rules::TrimBlanks(page);
            if (!name.empty()) box->addItem(QString::fromStdString(name));
        }
        // The binder reloads the control only after its items exist, so the stored page name can
        // be chosen.
        binder_.LoadControl(box);
    }
}

void CollectionPagingTab::UpdateState() {
    // With no current rule, the controls are left as they are.
    if (frame_.CurrentItemId() == 0) return;
    // Everything is enabled first, so that a mode switch also re-enables the page disabled before.
    for (QWidget* control : findChildren<QWidget*>()) control->setEnabled(true);
    const store::FieldValue value = frame_.Field("subpageflag");
    const std::int64_t* mode = std::get_if<std::int64_t>(&value);
    // Mode 1 (collection) disables the logic page, mode 2 disables the collection page; 0, a
    // missing value or a non-integer leaves both pages enabled.
    QWidget* unused = mode && *mode == 1 ? logic_ : mode && *mode == 2 ? collect_ : nullptr;
    if (!unused) return;
    for (QWidget* control : unused->findChildren<QWidget*>()) {
        // Widgets that carry a helpTitle property are skipped, along with the two check boxes.
        if (control == logic_flag_ || control == collect_flag_ || control->property("helpTitle").isValid()) continue;
        control->setEnabled(false);
    }
}

// The widgets are read rather than the stored row, so unsaved edits are tested. A renamed object
// name silently yields an empty field.
void CollectionPagingTab::FillTest(engine::FieldTestInput& input) const {
    input.logic_page = logic_page_->currentText().toStdString();
    input.subpageRL2 = TextOf(logic_, "subpageRL2");
    input.subpagestart = TextOf(logic_, "subpagestart");
    input.subpageend = TextOf(logic_, "subpageend");
    input.subpagestep = TextOf(logic_, "subpagestep");
    input.subpageurl2 = TextOf(logic_, "subpageurl2");
    input.paging_page = collect_page_->currentText().toStdString();
    input.RLpage = TextOf(collect_, "DBMRLpage");
    input.RLpageurl = TextOf(collect_, "DBMRLpageurl");
    input.URLpage = TextOf(collect_, "dbeURLpage");
}

}  // namespace gw::ui
