/*
 * Builds the tab's controls and keeps the item list, the editor controls and three columns of the
 * frame's row in step. Reset fills the list from userparaname and the group box from zhengliname;
 * choosing an entry runs LoadDataItem, which reads that name's blocks from userpararule and
 * userparaflag. User edits enable Save and mark the frame changed. SaveDataItem, run by Save or by
 * leaving a control, checks the name and the rule syntax, rewrites both blocks under the new name
 * and posts the row. loading_ is set whenever the code fills controls, so the signals that causes
 * are not taken as edits.
 */
#include "ui/data_items_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

#include "rules/blocks.h"
#include "rules/rule_syntax.h"
#include "rules/text.h"
#include "store/item_flags.h"
#include "store/loaders.h"
#include "ui/collection_form.h"
#include "ui/field_binder.h"
#include "ui/item_editor_frame.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

// The four built-in item names; names are compared with these by exact text.
constexpr const char* kTitle = "标题";
constexpr const char* kContent = "正文";
constexpr const char* kThumbnail = "缩略图";
constexpr const char* kArticleUrl = "文章网址";

bool IsBuiltIn(const QString& name) {
    return name == kTitle || name == kContent || name == kThumbnail || name == kArticleUrl;
}

// Exact, case-sensitive match against each name; an empty list gives false.
bool OneOf(const QString& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

}  // namespace

DataItemsEditor::DataItemsEditor(ItemEditorFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setObjectName("Tab_items");
    list_ = new QListWidget(this);
    list_->setObjectName("userparalist");
    name_ = new QLineEdit(this);
    name_->setObjectName("itemname");
    name_->setMaxLength(100);
    group_ = new QComboBox(this);
    group_->setObjectName("itemglz");
    auto* to_group = new QToolButton(this);
    to_group->setObjectName("Btn_gotogroup");
    to_group->setText("...");
    to_group->setToolTip("转到关联的整理组");

    auto* options = new QGroupBox("选项", this);
    auto option = [options](const char* name, const char* text) {
        auto* box = new QCheckBox(text, options);
        box->setObjectName(name);
        return box;
    };
    many_ = option("itemglobal", "匹配多条");
    decode_ = option("itemdecode", "字符解码");
    download_ = option("itemdown", "包含文件");
    is_url_ = option("itemisurl", "作为文件网址");
    paged_ = option("itemissp", "有分页");
    not_empty_ = option("itemnull", "不允许空");
    rewrite_ = option("itemfake", "伪原创");
    trim_ = option("itemtrim", "去首尾空白");
    extension_ = new QLineEdit(options);
    extension_->setObjectName("itemextname");
    extension_->setMaxLength(100);
    auto* option_grid = new QGridLayout(options);
    QCheckBox* const order[] = {many_, decode_, download_, is_url_, paged_, not_empty_, rewrite_, trim_};
    // Two boxes per row in the order above: i / 2 is the row and i % 2 the column, so trim_ (i =
    // 7) lands at row 3, column 1, and row 4 is left for the extension.
    for (int i = 0; i < 8; ++i) option_grid->addWidget(order[i], i / 2, i % 2);
    option_grid->addWidget(new QLabel("指定扩展名:", options), 4, 0);
    option_grid->addWidget(extension_, 4, 1);

    rule_ = MakeMemo(this, "itemrule");
    rule_tags_ = MakeTagButton(this, "TB5", rule_, {{"项目内容", "<%content%>", true}, {"变量标记", "<%var%>", false}});
    save_ = new QPushButton("保存", this);
    save_->setObjectName("Btn_saveitem");
    auto* add = new QPushButton("增加数据项", this);
    add->setObjectName("Btn_additem");
    delete_ = new QPushButton("删除数据项", this);
    delete_->setObjectName("Btn_delitem");
    // None of the three becomes the default button when focused; LoadDataItem makes Save the
    // default itself.
    for (QPushButton* button : {save_, add, delete_}) button->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(list_, 1);
    auto* list_buttons = new QHBoxLayout;
    list_buttons->addWidget(add);
    list_buttons->addWidget(delete_);
    left->addLayout(list_buttons);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("数据项名称:", this), 0, 0);
    fields->addWidget(name_, 0, 1, 1, 2);
    fields->addWidget(new QLabel("关联整理组:", this), 1, 0);
    fields->addWidget(group_, 1, 1);
    fields->addWidget(to_group, 1, 2);
    fields->setColumnStretch(1, 1);
    auto* rule_head = new QHBoxLayout;
    rule_head->addWidget(new QLabel("数据项采集规则:<span style='color:red'>*</span>", this));
    rule_head->addWidget(MakeHelpButton(this, "帮助：数据项",
                                        "数据项采集规则从所属采集页中截取内容，用<%content%>标记要取的内容，<%var%>表示任意不取的内容。"
                                        "标题、正文、缩略图、文章网址为内置数据项，不能改名和删除。数据项需在“采集页”中指定在哪一页采集。"));
    rule_head->addStretch(1);
    rule_head->addWidget(rule_tags_);
    rule_head->addWidget(StepTestButton(this, "Btn_test_item", "数据项采集规则"));
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(options);
    right->addLayout(rule_head);
    right->addWidget(rule_, 1);
    auto* save_row = new QHBoxLayout;
    save_row->addStretch(1);
    save_row->addWidget(save_);
    right->addLayout(save_row);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);

    // Ignored while the list is refilled and when the selection is cleared.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && !loading_) LoadDataItem();
    });
    // itemChanged also fires on renames; outside loading, Delete is enabled exactly when at least
    // one entry is ticked.
    connect(list_, &QListWidget::itemChanged, this, [this] {
        if (loading_) return;
        bool ticked = false;
        for (int i = 0; i < list_->count(); ++i) ticked = ticked || list_->item(i)->checkState() == Qt::Checked;
        delete_->setEnabled(ticked);
    });
    KeepOneLine(name_);
    connect(name_, &QLineEdit::textEdited, this, [this] {
        RefuseWords(name_, "< > = [ ] / @ % '", "名称不能含有“< > [ ] = / @ % ' ”等符号");
        Edited();
    });
    connect(extension_, &QLineEdit::textEdited, this, [this] {
        // Unlike the name, the extension also refuses a dot.
        RefuseWords(extension_, "< > . = [ ] / @ % '", "名称不能含有“< > . [ ] = / @ % ' ”等符号");
        Edited();
    });
    // On leaving the extension field, dots are removed and blanks trimmed, so ".jpg " becomes
    // "jpg", and the item is saved at once, edited or not.
    OnLeave(extension_, [this] {
        if (!list_->currentItem()) return;
        extension_->setText(QString::fromStdString(rules::TrimBlanks(extension_->text().remove('.').toStdString())));
        SaveDataItem();
    });
    // Clicks apply the options' exclusions; leaving any box saves the selected item.
    for (QCheckBox* box : {many_, decode_, download_, is_url_, paged_, not_empty_, rewrite_, trim_}) {
        connect(box, &QCheckBox::clicked, this, [this, box] { OnOptionClicked(box); });
        OnLeave(box, [this] {
            if (list_->currentItem()) SaveDataItem();
        });
    }
    // activated comes only from the user, so filling the box is never taken as an edit.
    connect(group_, &QComboBox::activated, this, &DataItemsEditor::Edited);
    OnLeave(group_, [this] {
        if (list_->currentItem()) SaveDataItem();
    });
    // textChanged also fires on setPlainText; Edited ignores it while loading_ is set.
    connect(rule_, &QPlainTextEdit::textChanged, this, &DataItemsEditor::Edited);
    OnLeave(rule_, [this] {
        if (list_->currentItem()) SaveDataItem();
    });
    // Sends the trimmed group name; the blank entry, or no choice at all, sends an empty one.
    connect(to_group, &QToolButton::clicked, this, [this] { emit groupWanted(group_->currentText().trimmed()); });
    connect(save_, &QPushButton::clicked, this, &DataItemsEditor::SaveDataItem);
    connect(add, &QPushButton::clicked, this, &DataItemsEditor::AddDataItem);
    connect(delete_, &QPushButton::clicked, this, &DataItemsEditor::DeleteDataItems);
    connect(&frame, &ItemEditorFrame::currentItemChanged, this, &DataItemsEditor::Reset);
}

// Drops any unsaved edit and returns the tab to no selection; the whole tab is disabled while the
// frame has no current item (id 0).
void DataItemsEditor::Reset() {
    loading_ = true;
    list_->clear();
    for (const QString& name : ColumnNames(frame_.TextField("userparaname"))) {
        auto* entry = new QListWidgetItem(name, list_);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
    }
    group_->clear();
    // A blank first entry lets the user pick no group; index -1 then shows nothing chosen.
    group_->addItem(" ");
    group_->addItems(ColumnNames(frame_.TextField("zhengliname")));
    group_->setCurrentIndex(-1);
    name_->clear();
    name_->setEnabled(true);
    rule_->clear();
    rule_->setEnabled(true);
    rule_tags_->setEnabled(true);
    for (QCheckBox* box : {many_, decode_, download_, is_url_, paged_, not_empty_, rewrite_, trim_}) {
        box->setChecked(false);
        box->setEnabled(true);
    }
    extension_->clear();
    // The extension stays off until an item with 作为文件网址 ticked is loaded or that box is clicked.
    extension_->setEnabled(false);
    delete_->setEnabled(false);
    save_->setEnabled(false);
    setEnabled(frame_.CurrentItemId() != 0);
    loading_ = false;
}

void DataItemsEditor::RefreshGroups() {
    // The previous loading_ is restored rather than cleared, so this can run inside a load without
    // ending its guard.
    const bool was_loading = loading_;
    loading_ = true;
    const QString chosen = group_->currentIndex() < 0 ? QString() : group_->currentText();
    group_->clear();
    group_->addItem(" ");
    group_->addItems(ColumnNames(frame_.TextField("zhengliname")));
    // The old choice is found again by exact text; a group since removed gives -1, and a null text
    // (nothing chosen before) stays -1.
    group_->setCurrentIndex(chosen.isNull() ? -1 : group_->findText(chosen, Qt::MatchExactly));
    loading_ = was_loading;
}

void DataItemsEditor::LoadDataItem() {
    QListWidgetItem* entry = list_->currentItem();
    if (!entry) return;
    loading_ = true;
    const QString name = entry->text();
    name_->setText(name);
    // Entries are keyed by their shown name: the rule block stored under that name is shown with
    // LF line ends.
    rule_->setPlainText(ColumnToMemo(QString::fromStdString(rules::ExtractBlock(name.toStdString(), frame_.TextField("userpararule")))));
    // Older rules hold fewer fields; what they lack reads as off.
    const std::string value = rules::ExtractBlock(name.toStdString(), frame_.TextField("userparaflag"));
    const store::ItemFlags flags = store::ParseItemFlags(value);
    many_->setChecked(flags.many);
    download_->setChecked(flags.download);
    is_url_->setChecked(flags.is_url);
    rewrite_->setChecked(flags.rewrite);
    paged_->setChecked(flags.paged);
    trim_->setChecked(flags.trim);
    not_empty_->setChecked(flags.not_empty);
    decode_->setChecked(flags.decode);
    extension_->setText(QString::fromStdString(flags.extension));
    // An exact entry, or none (a group that no longer exists is not chosen).
    const int group = flags.group.empty() ? -1 : group_->findText(QString::fromStdString(flags.group), Qt::MatchExactly);
    group_->setCurrentIndex(group);
    // The extension only applies to an item taken as a file address.
    extension_->setEnabled(is_url_->isChecked());
    ApplyBuiltInLimits(name);
    save_->setEnabled(false);
    save_->setDefault(true);
    loading_ = false;
}

// Only enables or disables boxes, never changes their ticks. For example 标题 loses its name field,
// 作为文件网址, 包含文件, 有分页 and 不允许空, while 文章网址 loses its name, 匹配多条, 有分页, 不允许空 and its rule; items that
// are not built in get every control.
void DataItemsEditor::ApplyBuiltInLimits(const QString& name) {
    name_->setEnabled(!IsBuiltIn(name));
    is_url_->setEnabled(!OneOf(name, {kTitle, kContent}));
    download_->setEnabled(!OneOf(name, {kTitle, kThumbnail}));
    many_->setEnabled(!OneOf(name, {kThumbnail, kArticleUrl}));
    paged_->setEnabled(!OneOf(name, {kTitle, kThumbnail, kArticleUrl}));
    rule_->setEnabled(name != kArticleUrl);
    rule_tags_->setEnabled(name != kArticleUrl);
    not_empty_->setEnabled(!OneOf(name, {kTitle, kContent, kArticleUrl}));
    decode_->setEnabled(true);
    rewrite_->setEnabled(true);
    trim_->setEnabled(true);
}

// Keeps the options apart: ticking 包含文件 or 伪原创 clears 作为文件网址, ticking 作为文件网址 clears both of them,
// and a click on 有分页 while 包含文件 is ticked clears 作为文件网址 as well. setChecked raises no clicked
// signal, so this handler never runs for its own changes.
void DataItemsEditor::OnOptionClicked(QCheckBox* box) {
    if (box == download_ && download_->isChecked()) {
        is_url_->setChecked(false);
        extension_->setEnabled(false);
    } else if (box == paged_ && download_->isChecked()) {
        is_url_->setChecked(false);
        extension_->setEnabled(false);
    } else if (box == is_url_) {
        if (is_url_->isChecked()) {
            download_->setChecked(false);
            rewrite_->setChecked(false);
        }
        extension_->setEnabled(is_url_->isChecked());
    } else if (box == rewrite_ && rewrite_->isChecked()) {
        is_url_->setChecked(false);
        extension_->setEnabled(false);
    }
    Edited();
}

void DataItemsEditor::Edited() {
    // Changes made while loading, or with no entry selected, are not edits.
    if (loading_ || !list_->currentItem()) return;
    save_->setEnabled(true);
    frame_.MarkChanged();
}

// Refusals leave the row unwritten: a name blank after trimming, a name matching another entry
// regardless of case ("abc" against "ABC"), or a rule whose tags break the syntax, whose faulty
// span is then selected.
bool DataItemsEditor::SaveDataItem() {
    QListWidgetItem* entry = list_->currentItem();
    if (!entry) return false;
    const QString name = QString::fromStdString(rules::TrimBlanks(name_->text().toStdString()));
    name_->setText(name);
    if (name.isEmpty()) {
        ShowInformation(window(), "采集项名称不能为空");
        return false;
    }
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i) != entry && list_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            ShowInformation(window(), "采集项名称重复，请修改");
            return false;
        }
    }
    // The old name locates the blocks to rewrite, so it is taken before the entry is renamed;
    // loading_ keeps the rename from counting as a list change.
    const std::string old_name = entry->text().toStdString();
    loading_ = true;
    entry->setText(name);
    loading_ = false;

    store::ItemFlags flags;
    flags.many = many_->isChecked();
    flags.download = download_->isChecked();
    flags.is_url = is_url_->isChecked();
    // With no choice the group is empty; the blank entry is stored trimmed.
    flags.group = group_->currentIndex() < 0 ? std::string() : rules::TrimBlanks(group_->currentText().toStdString());
    flags.rewrite = rewrite_->isChecked();
    flags.extension = rules::TrimBlanks(extension_->text().toStdString());
    flags.paged = paged_->isChecked();
    flags.trim = trim_->isChecked();
    flags.not_empty = not_empty_->isChecked();
    flags.decode = decode_->isChecked();

    const std::string rule = FieldText(rule_);
    const rules::RuleSyntaxError error = rules::CheckRuleSyntax(rule, rules::RuleTextKind::general);
    if (error) {
        ShowInformation(window(), "数据项采集规则标记使用错误，请修改");
        rule_->setFocus(Qt::OtherFocusReason);
        SelectSpan(rule_, error.position, error.length);
        return false;
    }
    // Without a current item nothing is written; otherwise both blocks move from the old name to
    // the new one, the name list is rebuilt from the list with CRLF between names, and the row is
    // posted.
    if (frame_.CurrentItemId() != 0) {
        const std::string new_name = name.toStdString();
        frame_.SetField("userpararule", rules::WriteBlock(frame_.TextField("userpararule"), old_name, new_name, rule));
        frame_.SetField("userparaflag", store::WriteItemFlags(frame_.TextField("userparaflag"), old_name, new_name, flags));
        frame_.SetField("userparaname", ListTexts(list_).join("\r\n").toStdString());
        frame_.PostRow();
    }
    save_->setEnabled(false);
    // A non-blank rule that no page in pagesitem takes is reported, and pageNeeded sends the name
    // to the page tab.
    if (!rules::TrimBlanks(rule).empty() && !AnyPageTakes(frame_.TextField("pagesitem"), name)) {
        ShowInformation(window(), "“" + name + "”尚未关联采集页，请前往设置");
        emit pageNeeded(name);
    }
    return true;
}

// Reset first drops unsaved edits and unsaved new entries; the new entry with a free name is then
// selected, which loads it, and it reaches the row only when saved.
void DataItemsEditor::AddDataItem() {
    Reset();
    auto* entry = new QListWidgetItem(FreeName(ListTexts(list_), "数据项", false), list_);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
    list_->setCurrentItem(entry);
    name_->setFocus(Qt::OtherFocusReason);
    name_->selectAll();
}

// Works on copies of both columns and writes them back only if something was removed; the frame is
// marked changed either way.
void DataItemsEditor::DeleteDataItems() {
    std::string rules_column = frame_.TextField("userpararule");
    std::string flags_column = frame_.TextField("userparaflag");
    bool removed = false;
    // From the end up to the first built-in item: lists made here keep the built-in items first.
    for (int i = list_->count() - 1; i >= 0; --i) {
        QListWidgetItem* entry = list_->item(i);
        if (IsBuiltIn(entry->text())) break;
        // With 标题, 正文, 缩略图, 文章网址, A and a ticked B, i = 5 removes B, i = 4 skips A and i = 3 stops
        // at 文章网址.
        if (entry->checkState() != Qt::Checked) continue;
        rules_column = rules::RemoveBlock(rules_column, entry->text().toStdString());
        flags_column = rules::RemoveBlock(flags_column, entry->text().toStdString());
        delete list_->takeItem(i);
        removed = true;
    }
    if (!removed) {
        ShowInformation(window(), "没有勾选要删除的采集项；缩略图、标题、正文、文章网址等项不能删除");
    } else if (frame_.CurrentItemId() != 0) {
        QStringList names;
        for (int i = 0; i < list_->count(); ++i) names << list_->item(i)->text();
        frame_.SetField("userpararule", rules::TrimBlanks(rules_column));
        frame_.SetField("userparaflag", rules::TrimBlanks(flags_column));
        frame_.SetField("userparaname", names.join("\r\n").toStdString());
        frame_.PostRow();
        Reset();
    }
    frame_.MarkChanged();
}

}  // namespace gw::ui

namespace gw::ui {

// The rule goes in CRLF form; the group is the box's text as shown, a single blank for the blank
// entry and empty with no choice.
engine::ItemTest DataItemsEditor::ShownTest() const {
    return {name_->text().toStdString(), MemoToColumn(rule_->toPlainText()), many_->isChecked(), trim_->isChecked(),
            decode_->isChecked(), group_->currentText().toStdString()};
}

}  // namespace gw::ui
