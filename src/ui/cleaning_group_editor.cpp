/*
 * The tab lists the current row's cleaning groups from zhengliname and loads the selected group's
 * search and replacement pairs from zhengliitem into a two-column grid. It writes both columns
 * back on save. While loading_ is set, the signal handlers do nothing, so filling the list or the
 * grid from code never counts as an edit. A user edit calls RowsEdited, which enables Save and
 * marks the editor changed. A typed cell change and leaving the name field also save at once.
 * Adding, copying and deleting a group changes the list and rewrites both columns directly.
 */
#include "ui/cleaning_group_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>
#include <vector>

#include "rules/blocks.h"
#include "rules/cleaning_presets.h"
#include "rules/text.h"
#include "store/cleaning_pairs.h"
#include "ui/rule_text_editor.h"
#include "ui/collection_form.h"
#include "ui/field_binder.h"
#include "ui/message_service.h"
#include "ui/rule_editor.h"

namespace gw::ui {
namespace {

// Added by the menu's first entry and by a click on the preset button itself. It must equal a
// preset caption for AddPreset to add rows.
constexpr const char* kDefaultPreset = "默认整理规则";
// The menu's order, after "常用整理规则".
constexpr const char* kPresetMenu[] = {"过滤全部Html标记", "过滤所有链接", "过滤表格标记", "过滤表格", "过滤层标记",
                                       "过滤层",           "过滤script脚本", "过滤事件脚本", "过滤select选单",
                                       "过滤form表单",     "过滤输入框1",   "过滤输入框2",   "过滤Iframe",
                                       "过滤object对象",   "过滤字样式"};

// A position without an item reads as empty text, not as a crash.
QString CellText(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* cell = table->item(row, column);
    return cell ? cell->text() : QString();
}

// Cells keep LF; the column holds CR LF.
std::string StoredText(const QString& cell) { return MemoToColumn(cell); }

}  // namespace

CleaningGroupEditor::CleaningGroupEditor(RuleEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("Tab_zhengli");
    groups_ = new QListWidget(this);
    groups_->setObjectName("Lzlnames");
    name_ = new QLineEdit(this);
    name_->setObjectName("zlname");
    rules_ = new QTableWidget(0, 2, this);
    rules_->setObjectName("zlitems");
    rules_->setHorizontalHeaderLabels({"规则", "替换值"});
    rules_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    rules_->setSelectionBehavior(QAbstractItemView::SelectItems);
    rules_->setSelectionMode(QAbstractItemView::SingleSelection);

    // No button here may become the default when it gets focus. Only Save is made the default, in
    // LoadCleaningGroup.
    auto button = [this](const char* name, const char* text) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(name);
        made->setAutoDefault(false);
        return made;
    };
    QPushButton* add = button("Btn_zl_add", "增加");
    QPushButton* copy = button("Btn_zl_copy", "复制");
    QPushButton* import_button = button("Btn_zl_import", "导入");
    QPushButton* export_button = button("Btn_zl_export", "导出");
    QPushButton* remove = button("Btn_zl_delete", "删除");
    add_rule_ = button("Btn_zl_addrule", "增加整理规则");
    delete_rule_ = button("Btn_zl_delrule", "删除整理规则");
    QPushButton* up = button("Btn_zl_up", "上移");
    QPushButton* down = button("Btn_zl_down", "下移");
    save_ = button("Btn_zl_save", "保存");
    auto* edit_cell = new QToolButton(this);
    edit_cell->setObjectName("Btn_zl_cell");
    edit_cell->setText("...");
    edit_cell->setToolTip("在编辑窗中编辑选中的单元格");
    presets_ = new QToolButton(this);
    presets_->setObjectName("TB13");
    presets_->setText("预设整理规则");
    // A click on the button's main part adds the default preset (see the clicked connection
    // below). The arrow opens the menu of single presets.
    presets_->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(presets_);
    connect(menu->addAction("常用整理规则"), &QAction::triggered, this, [this] { AddPreset(kDefaultPreset); });
    for (const char* caption : kPresetMenu)
        connect(menu->addAction(caption), &QAction::triggered, this, [this, caption] { AddPreset(caption); });
    presets_->setMenu(menu);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("整理组:", this));
    left->addWidget(groups_, 1);
    auto* group_buttons = new QGridLayout;
    group_buttons->addWidget(add, 0, 0);
    group_buttons->addWidget(copy, 0, 1);
    group_buttons->addWidget(remove, 0, 2);
    group_buttons->addWidget(import_button, 1, 0);
    group_buttons->addWidget(export_button, 1, 1);
    left->addLayout(group_buttons);
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(new QLabel("当前组标题:", this));
    name_row->addWidget(name_, 1);
    name_row->addWidget(MakeHelpButton(this, "帮助：数据整理",
                                       "一个整理组中的每条规则按从上到下的顺序依次执行，每一条规则处理的对象内容都是上一条规则处理后的结果。"
                                       "“规则”为要查找的原文代码，可使用<%var%>、<%itemdata1%>等标记；“替换值”留空表示删除找到的内容。"));
    auto* rule_buttons = new QHBoxLayout;
    rule_buttons->addWidget(presets_);
    rule_buttons->addWidget(add_rule_);
    rule_buttons->addWidget(delete_rule_);
    rule_buttons->addWidget(up);
    rule_buttons->addWidget(down);
    rule_buttons->addWidget(edit_cell);
    rule_buttons->addStretch(1);
    rule_buttons->addWidget(StepTestButton(this, "Btn_test_zl", "数据整理"));
    rule_buttons->addWidget(save_);
    auto* right = new QVBoxLayout;
    right->addLayout(name_row);
    right->addWidget(rules_, 1);
    right->addLayout(rule_buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 3);

    // Reset and the renames in Save and Delete change the list under loading_. Those changes must
    // not reload the grid, which would drop rows that have not been saved.
    connect(groups_, &QListWidget::currentItemChanged, this, [this] {
        if (!loading_) LoadCleaningGroup();
    });
    KeepOneLine(name_);
    connect(name_, &QLineEdit::textEdited, this, [this] {
        // A group's name is a block name and the fourth field of the item options, which are
        // separated by commas: a comma would shift every later option of the items that use it.
        RefuseWords(name_, "< > = [ ] / @ % ' ,", "名称不能含有“< > [ ] = / @ % ' , ”等符号");
        // RefuseWords empties the field when a refused sign was typed. RowsEdited runs in either
        // case, so Save becomes enabled.
        RowsEdited();
    });
    // Only a real loss of focus counts: a menu or another window taking focus does not save. With
    // no group selected there is nothing to save the name into.
    OnLeave(name_, [this] {
        if (groups_->currentItem()) SaveCleaningGroup();
    });
    // A cell edited by the user is saved at once. Rows placed by AddRow and swaps by MoveRow
    // happen under loading_ and do not come through here.
    connect(rules_, &QTableWidget::itemChanged, this, [this] {
        if (loading_) return;
        RowsEdited();
        SaveCleaningGroup();
    });
    // currentCellChanged passes -1 as the row when the grid has no current cell.
    connect(rules_, &QTableWidget::currentCellChanged, this,
            [this](int row) { delete_rule_->setEnabled(groups_->currentItem() && row >= 0); });
    connect(presets_, &QToolButton::clicked, this, [this] { AddPreset(kDefaultPreset); });
    connect(add_rule_, &QPushButton::clicked, this, [this] {
        AddRow({}, {});
        rules_->scrollToBottom();
    });
    // Only the grid changes here. The columns stay as they were until Save.
    connect(delete_rule_, &QPushButton::clicked, this, [this] {
        if (rules_->currentRow() < 0) return;
        rules_->removeRow(rules_->currentRow());
        RowsEdited();
    });
    connect(up, &QPushButton::clicked, this, [this] { MoveRow(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveRow(1); });
    connect(edit_cell, &QToolButton::clicked, this, &CleaningGroupEditor::EditCell);
    connect(save_, &QPushButton::clicked, this, &CleaningGroupEditor::SaveCleaningGroup);
    connect(add, &QPushButton::clicked, this, &CleaningGroupEditor::AddGroup);
    connect(copy, &QPushButton::clicked, this, &CleaningGroupEditor::CopyGroup);
    connect(remove, &QPushButton::clicked, this, &CleaningGroupEditor::DeleteGroup);
    connect(export_button, &QPushButton::clicked, this, [this] {
        const QListWidgetItem* chosen = groups_->currentItem();
        editor_.ExportCleaningGroup(chosen ? chosen->text() : QString());
    });
    connect(import_button, &QPushButton::clicked, this, [this] {
        editor_.ImportCleaningGroup();
        Reset();
    });
    // Switching to another row of the rule editor rebuilds the tab from that row's columns.
    connect(&editor, &ItemEditorFrame::currentItemChanged, this, &CleaningGroupEditor::Reset);
}

// Everything is rebuilt under loading_, so clearing the list does not trigger LoadCleaningGroup.
// No group is selected afterwards, so the grid tools stay disabled until one is chosen. The whole
// tab is disabled while the editor has no current row (id 0).
void CleaningGroupEditor::Reset() {
    loading_ = true;
    groups_->clear();
    groups_->addItems(ColumnNames(editor_.TextField("zhengliname")));
    groups_->setCurrentRow(-1);
    name_->clear();
    rules_->setRowCount(0);
    for (QWidget* control : {static_cast<QWidget*>(presets_), static_cast<QWidget*>(add_rule_),
                             static_cast<QWidget*>(delete_rule_)})
        control->setEnabled(false);
    save_->setEnabled(false);
    setEnabled(editor_.CurrentItemId() != 0);
    loading_ = false;
}

// Rebuilds the grid from the group named by the selected list item. Column text uses CR LF and is
// turned into LF for the cells. Save starts disabled because the grid now matches the stored
// pairs. With no group selected, the name and the grid are emptied.
void CleaningGroupEditor::LoadCleaningGroup() {
    loading_ = true;
    rules_->setRowCount(0);
    QListWidgetItem* group = groups_->currentItem();
    name_->setText(group ? group->text() : QString());
    if (group) {
        for (const store::CleaningPair& pair : store::ReadCleaningGroup(editor_.TextField("zhengliitem"), group->text().toStdString()))
            AddRow(ColumnToMemo(QString::fromStdString(pair.search)),
                   ColumnToMemo(QString::fromStdString(pair.replacement)));
    }
    presets_->setEnabled(group != nullptr);
    add_rule_->setEnabled(group != nullptr);
    delete_rule_->setEnabled(false);
    save_->setEnabled(false);
    // Enter then triggers Save while a group is shown.
    save_->setDefault(group != nullptr);
    loading_ = false;
}

// The previous flag is restored rather than cleared. When this runs inside LoadCleaningGroup, the
// flag must stay set until loading ends, and the itemChanged signals from setItem are ignored
// either way.
void CleaningGroupEditor::AddRow(const QString& search, const QString& replacement) {
    const bool was_loading = loading_;
    loading_ = true;
    const int row = rules_->rowCount();
    rules_->insertRow(row);
    rules_->setItem(row, 0, new QTableWidgetItem(search));
    rules_->setItem(row, 1, new QTableWidgetItem(replacement));
    loading_ = was_loading;
}

// Every preset whose caption matches adds its find texts in order, each with an empty replacement.
// An unknown caption adds no rows but still marks an edit. Without a selected group nothing
// happens.
void CleaningGroupEditor::AddPreset(const QString& caption) {
    if (!groups_->currentItem()) return;
    for (const rules::CleaningPreset& preset : rules::kCleaningPresets) {
        if (caption != QString::fromUtf8(preset.caption.data(), static_cast<qsizetype>(preset.caption.size())))
            continue;
        for (std::string_view find : preset.finds)
            AddRow(QString::fromUtf8(find.data(), static_cast<qsizetype>(find.size())), {});
    }
    rules_->scrollToBottom();
    RowsEdited();
}

// by is -1 for up and 1 for down. For example, row 0 moved by -1 gives other = -1 and returns, and
// the last row moved by 1 also returns.
void CleaningGroupEditor::MoveRow(int by) {
    const int row = rules_->currentRow();
    const int other = row + by;
    if (row < 0 || other < 0 || other >= rules_->rowCount()) return;
    loading_ = true;
    for (int column = 0; column < 2; ++column) {
        // takeItem hands both items out of the grid, so each can be placed in the other row
        // without being deleted. loading_ keeps these setItem calls away from the itemChanged
        // handler.
        QTableWidgetItem* a = rules_->takeItem(row, column);
        QTableWidgetItem* b = rules_->takeItem(other, column);
        rules_->setItem(row, column, b);
        rules_->setItem(other, column, a);
    }
    loading_ = false;
    // The current cell follows the moved row, so repeated clicks keep moving the same rule.
    rules_->setCurrentCell(other, rules_->currentColumn());
    RowsEdited();
}

// A cell in column 0 opens in find mode, any other column in replacement mode. When the window is
// cancelled, the cell is left unchanged.
void CleaningGroupEditor::EditCell() {
    const int row = rules_->currentRow();
    const int column = rules_->currentColumn();
    if (row < 0 || column < 0) return;
    const auto edited =
        EditRuleText(this, column == 0 ? RuleEditorMode::cleaning_find : RuleEditorMode::cleaning_replacement,
                     CellText(rules_, row, column));
    if (!edited) return;
    rules_->item(row, column)->setText(*edited);
    RowsEdited();
}

// Changes made from code, and changes with no group selected, enable nothing.
void CleaningGroupEditor::RowsEdited() {
    if (loading_ || !groups_->currentItem()) return;
    save_->setEnabled(true);
    editor_.MarkChanged();
}

// Checks run in order: the trimmed name must not be empty, and no other list item may carry the
// same name ignoring case (for example "Abc" against an existing "abc"). Every search cell must be
// non-empty; the first empty one is reported 1-based and selected. Only then are the pairs,
// converted to CR LF, written.
bool CleaningGroupEditor::SaveCleaningGroup() {
    QListWidgetItem* group = groups_->currentItem();
    if (!group) return false;
    const QString name = QString::fromStdString(rules::TrimBlanks(name_->text().toStdString()));
    name_->setText(name);
    if (name.isEmpty()) {
        ShowInformation(window(), "整理组名称不能为空");
        return false;
    }
    for (int i = 0; i < groups_->count(); ++i) {
        if (groups_->item(i) != group && groups_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            ShowInformation(window(), "整理组名称重复，请修改");
            name_->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    // Taken before the rename, so WriteCleaningGroup can find the group's stored block under its
    // old name.
    const std::string old_name = group->text().toStdString();
    loading_ = true;
    group->setText(name);
    loading_ = false;
    std::vector<store::CleaningPair> pairs;
    for (int row = 0; row < rules_->rowCount(); ++row) {
        const QString search = CellText(rules_, row, 0);
        if (search.isEmpty()) {
            ShowInformation(window(), "原文代码不能为空，请修改第" + QString::number(row + 1) + "条替换规则");
            rules_->setFocus(Qt::OtherFocusReason);
            rules_->setCurrentCell(row, 0);
            return false;
        }
        pairs.push_back({StoredText(search), StoredText(CellText(rules_, row, 1))});
    }
    // Both columns are written only when the editor has a current row. Save is disabled and the
    // change marked either way.
    if (editor_.CurrentItemId() != 0) {
        // The names column is rebuilt from the whole list, one name per CR LF line, so the list's
        // order becomes the stored order.
        editor_.SetField("zhengliname", rules::TrimBlanks(ListTexts(groups_).join("\r\n").toStdString()));
        editor_.SetField("zhengliitem",
                         store::WriteCleaningGroup(editor_.TextField("zhengliitem"), old_name, name.toStdString(), pairs));
        editor_.PostRow();
    }
    save_->setEnabled(false);
    editor_.MarkChanged();
    return true;
}

// Needs an exact, case-sensitive match, and the first match wins. Changing the current item loads
// it through the currentItemChanged handler.
void CleaningGroupEditor::SelectGroup(const QString& name) {
    const auto found = groups_->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) return;
    groups_->setCurrentItem(found.front());
    groups_->setFocus(Qt::OtherFocusReason);
}

// Reset first rebuilds the list from the stored names, dropping grid rows that were not saved. The
// new name always carries a number, for example base1, or base2 when base1 is taken. It exists
// only in the list until the group is first saved.
void CleaningGroupEditor::AddGroup() {
    Reset();
    groups_->addItem(FreeName(ListTexts(groups_), "新整理组", false));
    groups_->setCurrentRow(groups_->count() - 1);
    name_->setFocus(Qt::OtherFocusReason);
    name_->selectAll();
}

// The copy's name is the prefixed original name, numbered only when that name is taken. Its block
// is appended after the trimmed column as a new <@name@>…<@/name@> section. The columns are
// written and posted before the copy is selected, so loading the copy reads the copied pairs.
void CleaningGroupEditor::CopyGroup() {
    QListWidgetItem* group = groups_->currentItem();
    if (!group) {
        ShowInformation(window(), "没有选择要复制的整理组");
        return;
    }
    const QString name = FreeName(ListTexts(groups_), "复制于" + group->text(), true);
    const std::string value = rules::ExtractBlock(group->text().toStdString(), editor_.TextField("zhengliitem"));
    const std::string copied = rules::TrimBlanks(editor_.TextField("zhengliitem")) + "\r\n<@" + name.toStdString() + "@>" + value +
                               "<@/" + name.toStdString() + "@>";
    groups_->addItem(name);
    editor_.SetField("zhengliitem", copied);
    editor_.SetField("zhengliname", ListTexts(groups_).join("\r\n").toStdString());
    editor_.PostRow();
    groups_->setCurrentRow(groups_->count() - 1);
}

// The item is taken out under loading_, so the neighbour does not load before the columns lose the
// block. The following row is then selected, or the new last row. For example, deleting row 1 of 3
// selects the former row 2 at index 1, and deleting the only group leaves none selected. Setting
// -1 first ensures that the selection really changes, and the final load empties the grid when no
// group is left.
void CleaningGroupEditor::DeleteGroup() {
    QListWidgetItem* group = groups_->currentItem();
    if (!group) {
        ShowInformation(window(), "没有选择要删除的整理组");
        return;
    }
    const int row = groups_->row(group);
    const std::string name = group->text().toStdString();
    loading_ = true;
    delete groups_->takeItem(row);
    loading_ = false;
    editor_.SetField("zhengliitem", rules::RemoveBlock(editor_.TextField("zhengliitem"), name));
    editor_.SetField("zhengliname", ListTexts(groups_).join("\r\n").toStdString());
    editor_.PostRow();
    groups_->setCurrentRow(-1);
    groups_->setCurrentRow(std::min(row, groups_->count() - 1));
    LoadCleaningGroup();
}

// Includes rows with an empty search cell, which Save would refuse, converting LF to CR LF as Save
// does.
void CleaningGroupEditor::FillTest(engine::FieldTestInput& input) const {
    input.group_name = name_->text().toStdString();
    input.group_rows.clear();
    for (int row = 0; row < rules_->rowCount(); ++row)
        input.group_rows.push_back({StoredText(CellText(rules_, row, 0)), StoredText(CellText(rules_, row, 1))});
}

void CleaningGroupEditor::FocusSearchCell(int row) {
    rules_->setFocus(Qt::OtherFocusReason);
    rules_->setCurrentCell(row, 0);
}

}  // namespace gw::ui
