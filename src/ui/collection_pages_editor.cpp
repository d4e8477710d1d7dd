/*
 * Edits the collection pages of the current row. The page names live in the pagesname column, and
 * each page has a block, found by page name, in pagesitem, pagesrule and pagesurl. Choosing a page
 * loads its blocks into the editors, and edits enable Save and mark the row changed. Leaving a
 * rule field, moving an item or pressing Save writes all three blocks back under the current name
 * and posts the row. The loading_ flag mutes change handling while widgets are filled, and Reset,
 * run whenever the frame's current item changes, drops unsaved edits.
 */
#include "ui/collection_pages_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>


#include "rules/blocks.h"
#include "rules/text.h"
#include "ui/collection_form.h"
#include "ui/field_binder.h"
#include "ui/item_editor_frame.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

constexpr const char* kTagMisuse = "数据项采集规则标记使用错误，请修改";
// setMaxLength counts characters, so SavePage also checks the byte width. Ten Chinese characters
// are 20 bytes and pass, while eleven are refused.
constexpr int kPageNameBytes = 20;

}  // namespace

CollectionPagesEditor::CollectionPagesEditor(ItemEditorFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setObjectName("Tab_pages");
    pages_ = new QListWidget(this);
    pages_->setObjectName("Lpages");
    auto* add = new QPushButton("增加采集页", this);
    add->setObjectName("Btn_addpage");
    delete_ = new QPushButton("删除采集页", this);
    delete_->setObjectName("Btn_delpage");
    save_ = new QPushButton("保存", this);
    save_->setObjectName("Btn_savepage");
    for (QPushButton* button : {add, delete_, save_}) button->setAutoDefault(false);

    editors_ = new QWidget(this);
    name_ = new QLineEdit(editors_);
    name_->setObjectName("pagesname");
    name_->setMaxLength(kPageNameBytes);
    page_items_ = new QListWidget(editors_);
    page_items_->setObjectName("Lpageitems");
    // Both item lists keep themselves sorted, so their order need not follow the column order.
    page_items_->setSortingEnabled(true);
    waiting_ = new QListWidget(editors_);
    waiting_->setObjectName("Litems");
    waiting_->setSortingEnabled(true);
    auto* take = new QToolButton(editors_);
    take->setObjectName("Btn_takeitem");
    take->setText("<");
    take->setToolTip("选取在本页面中进行采集的数据项");
    auto* give_back = new QToolButton(editors_);
    give_back->setObjectName("Btn_dropitem");
    give_back->setText(">");
    give_back->setToolTip("取消该数据项，它不在本页里采集");
    rule_ = MakeMemo(editors_, "pagesrule");
    url_ = new QLineEdit(editors_);
    url_->setObjectName("pagesurl");

    auto* grid = new QGridLayout(editors_);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(new QLabel("页面名称", editors_));
    name_row->addWidget(name_, 1);
    name_row->addWidget(MakeHelpButton(editors_, "帮助：采集页面",
                                       "第一个采集页由文章网址打开，其后每一页由上一页的“下级页面网址规则”（<%fileid%>标记地址）截取地址，"
                                       "经“下级页面网址合成”得到。每个数据项在选定的一页中采集。采集页只能从最后一页开始删除。"));
    grid->addLayout(name_row, 0, 0, 1, 3);
    grid->addWidget(new QLabel("本页采集数据项:", editors_), 1, 0);
    grid->addWidget(new QLabel("待选数据项:", editors_), 1, 2);
    grid->addWidget(page_items_, 2, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(take);
    arrows->addWidget(give_back);
    arrows->addStretch(1);
    grid->addLayout(arrows, 2, 1);
    grid->addWidget(waiting_, 2, 2);
    auto* rule_head = new QHBoxLayout;
    rule_head->addWidget(new QLabel("下级页面网址规则", editors_));
    rule_head->addStretch(1);
    rule_head->addWidget(MakeTagButton(editors_, "TB11", rule_,
                                       {{"页面地址", "<%fileid%>", true},
                                        {"变量标记", "<%var%>", false},
                                        {"辅助地址1", "<%itemdata1%>", true},
                                        {"辅助地址2", "<%itemdata2%>", true},
                                        {"辅助地址3", "<%itemdata3%>", true}}));
    rule_head->addWidget(StepTestButton(editors_, "Btn_test_page", "下级页面网址规则"));
    grid->addLayout(rule_head, 3, 0, 1, 3);
    grid->addWidget(rule_, 4, 0, 1, 3);
    auto* url_row = new QHBoxLayout;
    url_row->addWidget(new QLabel("下级页面网址合成", editors_));
    url_row->addWidget(url_, 1);
    url_row->addWidget(MakeTagButton(editors_, "TB12", url_,
                                     {{"页面地址", "<%fileid%>", false},
                                      {"辅助地址1", "<%itemdata1%>", false},
                                      {"辅助地址2", "<%itemdata2%>", false},
                                      {"辅助地址3", "<%itemdata3%>", false}}));
    url_row->addWidget(StepTestButton(editors_, "Btn_test_pagesurl", "下级页面网址合成"));
    grid->addLayout(url_row, 5, 0, 1, 3);
    auto* save_row = new QHBoxLayout;
    save_row->addStretch(1);
    save_row->addWidget(save_);
    grid->addLayout(save_row, 6, 0, 1, 3);
    grid->setRowStretch(2, 2);
    grid->setRowStretch(4, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(pages_, 1);
    left->addWidget(add);
    left->addWidget(delete_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(editors_, 3);

    // Filling or clearing pages_ also fires this signal; loading_ blocks LoadPage during Reset,
    // and a null item comes from an emptied list.
    connect(pages_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && !loading_) LoadPage();
    });
    KeepOneLine(name_);
    connect(name_, &QLineEdit::textEdited, this, [this] {
        // A forbidden character empties the box with a message, and the edit still counts as a
        // change.
        RefuseWords(name_, "< > = [ ] / @ % '", "名称不能含有“< > [ ] = / @ % ' ”等符号");
        Edited();
    });
    connect(rule_, &QPlainTextEdit::textChanged, this, &CollectionPagesEditor::Edited);
    connect(url_, &QLineEdit::textEdited, this, &CollectionPagesEditor::Edited);
    // Leaving either field saves the page only when its syntax passes; a failing text is left
    // selected and unsaved.
    for (QWidget* field : {static_cast<QWidget*>(rule_), static_cast<QWidget*>(url_)}) {
        OnLeave(field, [this, field] {
            if (!pages_->currentItem()) return;
            if (CheckFieldSyntax(field, rules::RuleTextKind::general, kTagMisuse)) SavePage();
        });
    }
    connect(take, &QToolButton::clicked, this, [this] { MoveItem(waiting_, page_items_); });
    connect(give_back, &QToolButton::clicked, this, [this] { MoveItem(page_items_, waiting_); });
    connect(save_, &QPushButton::clicked, this, &CollectionPagesEditor::SavePage);
    connect(add, &QPushButton::clicked, this, &CollectionPagesEditor::AddPage);
    connect(delete_, &QPushButton::clicked, this, &CollectionPagesEditor::DeletePage);
    connect(&frame, &ItemEditorFrame::currentItemChanged, this, &CollectionPagesEditor::Reset);
}

// Lists the data items of userparaname that no page takes in pagesitem, including the current
// page. With items "title" and "body" and a page that takes "title", only "body" waits.
void CollectionPagesEditor::FillWaitingItems() {
    waiting_->clear();
    const std::string pagesitem = frame_.TextField("pagesitem");
    for (const QString& item : ColumnNames(frame_.TextField("userparaname")))
        if (!AnyPageTakes(pagesitem, item)) waiting_->addItem(item);
}

// loading_ stays set for the whole refill, so clearing the memo and lists neither loads a page nor
// counts as an edit. The whole tab is disabled when there is no current row.
void CollectionPagesEditor::Reset() {
    loading_ = true;
    pages_->clear();
    pages_->addItems(ColumnNames(frame_.TextField("pagesname")));
    FillWaitingItems();
    page_items_->clear();
    name_->clear();
    rule_->clear();
    url_->clear();
    delete_->setEnabled(false);
    save_->setEnabled(false);
    editors_->setEnabled(false);
    setEnabled(frame_.CurrentItemId() != 0);
    loading_ = false;
}

void CollectionPagesEditor::Shown() {
    Reset();
    // Setting the row fires currentItemChanged after loading_ is off, which loads the first page.
    if (pages_->count() > 0) pages_->setCurrentRow(0);
}

void CollectionPagesEditor::LoadPage() {
    QListWidgetItem* page = pages_->currentItem();
    if (!page) return;
    loading_ = true;
    const std::string name = page->text().toStdString();
    name_->setText(page->text());
    // The waiting items are rebuilt because saves may have changed pagesitem since the last fill.
    FillWaitingItems();
    page_items_->clear();
    page_items_->addItems(ColumnNames(rules::ExtractBlock(name, frame_.TextField("pagesitem"))));
    // ColumnToMemo turns the stored column into memo text; FillTest turns it back with
    // MemoToColumn.
    rule_->setPlainText(ColumnToMemo(QString::fromStdString(rules::ExtractBlock(name, frame_.TextField("pagesrule")))));
    url_->setText(QString::fromStdString(rules::TrimBlanks(rules::ExtractBlock(name, frame_.TextField("pagesurl")))));
    editors_->setEnabled(true);
    // Delete is enabled only on the last page, which matches the order DeletePage allows.
    delete_->setEnabled(pages_->currentRow() == pages_->count() - 1);
    save_->setEnabled(false);
    // Save becomes the default button, so Enter in the editors presses it.
    save_->setDefault(true);
    loading_ = false;
}

void CollectionPagesEditor::MoveItem(QListWidget* from, QListWidget* to) {
    QListWidgetItem* chosen = from->currentItem();
    if (!pages_->currentItem() || !chosen) return;
    const QString item = chosen->text();
    // An item that the page already holds is not taken twice, and the waiting copy stays where it
    // is.
    if (from == waiting_ && ListTexts(page_items_).contains(item)) return;
    delete from->takeItem(from->row(chosen));
    // The item leaves its source list, but it is added to the target only if it is not there yet.
    if (!ListTexts(to).contains(item)) to->addItem(item);
    // SavePage turns Save off; it is turned on again here and given the focus after the write.
    SavePage();
    save_->setEnabled(true);
    save_->setFocus(Qt::OtherFocusReason);
}

void CollectionPagesEditor::Edited() {
    // Changes are ignored while widgets are being filled or when no page is chosen.
    if (loading_ || !pages_->currentItem()) return;
    save_->setEnabled(true);
    frame_.MarkChanged();
}

bool CollectionPagesEditor::SavePage() {
    QListWidgetItem* page = pages_->currentItem();
    if (!page) return false;
    // The name is trimmed and shown back in the box before the checks, so the box holds the name
    // that was tested.
    const QString name = QString::fromStdString(rules::TrimBlanks(name_->text().toStdString()));
    name_->setText(name);
    if (name.isEmpty()) {
        ShowInformation(window(), "页面名称不能为空");
        return false;
    }
    if (GbkWidth(name) > kPageNameBytes) {
        ShowInformation(window(), "页面名称不能超过20字节");
        return false;
    }
    for (int i = 0; i < pages_->count(); ++i) {
        // The duplicate check ignores case and skips the page itself, so renaming "Page" when
        // another page is called "page" is refused.
        if (pages_->item(i) != page && pages_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            ShowInformation(window(), "页面名称重复，请修改");
            return false;
        }
    }
    // The old name is kept so that WriteBlock finds the block under it and rewrites it under the
    // new name.
    const std::string old_name = page->text().toStdString();
    const std::string new_name = name.toStdString();
    loading_ = true;
    page->setText(name);
    loading_ = false;
    // Without a current row only the list text changes and nothing is stored, but the save still
    // returns true.
    if (frame_.CurrentItemId() != 0) {
        // The items are joined with CR LF in the list's sorted order.
        const std::string items = rules::TrimBlanks(ListTexts(page_items_).join("\r\n").toStdString());
        frame_.SetField("pagesitem", rules::WriteBlock(frame_.TextField("pagesitem"), old_name, new_name, items));
        frame_.SetField("pagesrule", rules::WriteBlock(frame_.TextField("pagesrule"), old_name, new_name, FieldText(rule_)));
        frame_.SetField("pagesurl",
                        rules::WriteBlock(frame_.TextField("pagesurl"), old_name, new_name, rules::TrimBlanks(FieldText(url_))));
        // pagesname is rebuilt from the list, so a renamed page keeps its place in the order.
        frame_.SetField("pagesname", ListTexts(pages_).join("\r\n").toStdString());
        frame_.PostRow();
    }
    save_->setEnabled(false);
    return true;
}

void CollectionPagesEditor::AddPage() {
    // Reset drops the current page's unsaved edits. FreeName with bare_first false gives "新页面1",
    // or the smallest free number after it. The new page reaches the row only when it is saved.
    Reset();
    pages_->addItem(FreeName(ListTexts(pages_), "新页面", false));
    // Choosing the new row loads it through currentItemChanged; the name is then selected so
    // typing replaces it.
    pages_->setCurrentRow(pages_->count() - 1);
    name_->setFocus(Qt::OtherFocusReason);
    name_->selectAll();
}

void CollectionPagesEditor::DeletePage() {
    // A single page cannot be deleted; with no pages at all, the check below reports that nothing
    // is chosen.
    if (pages_->count() == 1) {
        ShowInformation(window(), "不能删除唯一的页面");
        return;
    }
    QListWidgetItem* page = pages_->currentItem();
    if (!page) {
        ShowInformation(window(), "没有选择要删除的页面");
        return;
    }
    // Pages go from the last one upwards: a page in the middle would cut the way to the ones below.
    if (pages_->currentRow() == pages_->count() - 1 && frame_.CurrentItemId() != 0) {
        // Blocks are removed by name from all three columns, and pagesname is rebuilt from the
        // remaining list. A page that is not last, or a missing row, removes nothing, yet the tab
        // is still reset and the row marked changed.
        const std::string name = page->text().toStdString();
        delete pages_->takeItem(pages_->row(page));
        frame_.SetField("pagesrule", rules::RemoveBlock(frame_.TextField("pagesrule"), name));
        frame_.SetField("pagesurl", rules::RemoveBlock(frame_.TextField("pagesurl"), name));
        frame_.SetField("pagesitem", rules::RemoveBlock(frame_.TextField("pagesitem"), name));
        frame_.SetField("pagesname", ListTexts(pages_).join("\r\n").toStdString());
        frame_.PostRow();
    }
    Reset();
    frame_.MarkChanged();
}

void CollectionPagesEditor::SelectWaitingItem(const QString& item) {
    // The match is exact; an item that is already taken by a page is not waiting, so nothing is
    // selected.
    const auto found = waiting_->findItems(item, Qt::MatchExactly);
    if (found.isEmpty()) return;
    waiting_->setCurrentItem(found.front());
    waiting_->setFocus(Qt::OtherFocusReason);
}

// Reads the widgets rather than the row, so a step test sees unsaved edits; the rule memo is
// converted back to column form.
void CollectionPagesEditor::FillTest(engine::FieldTestInput& input) const {
    input.page_name = name_->text().toStdString();
    input.page_rule = MemoToColumn(rule_->toPlainText());
    input.page_compose = url_->text().toStdString();
}

}  // namespace gw::ui
