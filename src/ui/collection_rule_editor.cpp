#include "ui/collection_rule_editor.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>
#include <variant>

#include "rules/text.h"
#include "store/item_row.h"
#include "store/loaders.h"
#include "store/settings.h"
#include "store/validate.h"
#include "ui/cleaning_group_editor.h"
#include "ui/collection_basic_tab.h"
#include "ui/collection_download_tab.h"
#include "ui/collection_form.h"
#include "ui/collection_list_tab.h"
#include "ui/collection_login_tab.h"
#include "ui/collection_pages_editor.h"
#include "ui/collection_paging_tab.h"
#include "ui/collection_seams.h"
#include "ui/data_items_editor.h"
#include "ui/field_binder.h"
#include "ui/info_window.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

// The columns that decide what the rule collects; the check boxes of the fetching do not.
constexpr const char* kCollectingColumns[] = {
    "urlattr",    "ljxzlw",      "Urlfile",        "Urllist",  "RLlist",     "RLlisttitle", "subpagestep",
    "subpageRL2", "subpageurl2", "subpagecode",    "subpageendcode", "URLpage", "RLpage",    "RLpageurl",
    "subpagemax", "filetype",    "filedownurl",    "filedownsign",   "lgcookies", "sort",    "charset",
    "down"};

// A column's value as compared for a change: line ends, blank lines and the blanks around each
// line are what the window's tidying changes by itself, so they do not count.
std::string Comparable(const store::FieldValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return TidyLines(*text);
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    if (const auto* real = std::get_if<double>(&value)) return std::to_string(*real);
    return {};
}

std::vector<std::string> CollectingValues(const store::ItemRow& row) {
    std::vector<std::string> values;
    for (const char* column : kCollectingColumns) values.push_back(Comparable(row.Value(column)));
    return values;
}

// Walks the memo's lines from the last one up, dropping blank lines and trimming the others,
// until a line fails the test as typed; the lines above it stay as they are.
bool EveryLinePasses(QPlainTextEdit* memo, bool (*passes)(const QString&)) {
    const QStringList lines = memo->toPlainText().split('\n');
    QStringList kept;
    bool ok = true;
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty()) continue;
        if (!passes(line)) {
            // The walk ends here: the lines above stay as they are.
            QStringList rest = lines.mid(0, i + 1);
            rest << kept;
            ReplaceFieldText(memo, MemoToColumn(rest.join('\n')));
            ok = false;
            break;
        }
        kept.prepend(QString::fromStdString(rules::TrimBlanks(line.toStdString())));
    }
    if (ok) ReplaceFieldText(memo, MemoToColumn(kept.join('\n')));
    return ok;
}

// Letters, digits and underscore only, as an HTML attribute name is written.
bool IsWordLine(const QString& line) {
    for (const QChar c : line)
        if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == '_'))) return false;
    return true;
}

bool HasNoBlank(const QString& line) {
    for (const QChar c : line)
        if (c == ' ' || c == '\f' || c == '\t' || c == '\v' || c == QChar(0x3000)) return false;
    return true;
}

}  // namespace

CollectionRuleEditor::CollectionRuleEditor(store::Connection& db, QWidget* parent)
    : RuleEditor(db, store::ItemKind::cj, parent) {
    resize(1040, 700);
    connect(this, &QDialog::finished, this, [] { CloseInfoWindow(); });
    // The binder shows the row before the tabs add their own showing.
    binder_ = new FieldBinder(*this);
    basic_ = new CollectionBasicTab(*binder_, this);
    list_ = new CollectionListTab(*binder_, this);
    items_ = new DataItemsEditor(*this, this);
    pages_ = new CollectionPagesEditor(*this, this);
    paging_ = new CollectionPagingTab(*binder_, *this, this);
    download_ = new CollectionDownloadTab(*binder_, this);
    groups_ = new CleaningGroupEditor(*this, this);
    login_ = new CollectionLoginTab(*binder_, *this, this);
    AddTab(basic_, "基本设置");
    AddTab(list_, "列表设置");
    AddTab(items_, "数据项");
    AddTab(pages_, "采集页");
    AddTab(paging_, "数据分页");
    AddTab(download_, "文件下载");
    AddTab(groups_, "数据整理");
    AddTab(login_, "登录设置");

    // Above the tabs: the rule's name and the free test tool.
    rule_name_ = new QLabel(this);
    rule_name_->setObjectName("Lrulename");
    rule_name_->setStyleSheet("color: blue");
    auto* test_tool = new QPushButton("测试工具", this);
    test_tool->setObjectName("Btn_testtool");
    test_tool->setToolTip("使用规则测试工具");
    test_tool->setAutoDefault(false);
    connect(test_tool, &QPushButton::clicked, this, [this] { ShowRuleTestWindow(this); });
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel("规则名称", this));
    head->addWidget(rule_name_, 1);
    head->addWidget(test_tool);
    // The frame's top row holds the tree and the tabs; the head goes above the tabs.
    if (auto* top = qobject_cast<QBoxLayout*>(layout()->itemAt(0)->layout())) {
        top->removeWidget(Tabs());
        auto* stack = new QVBoxLayout;
        stack->addLayout(head);
        stack->addWidget(Tabs(), 1);
        top->addLayout(stack, 3);
    }

    connect(this, &ItemEditorFrame::currentItemChanged, this, &CollectionRuleEditor::OnRuleShown);
    connect(Tabs(), &QTabWidget::currentChanged, this, &CollectionRuleEditor::OnTabShown);
    connect(binder_, &FieldBinder::fieldEdited, this, [this](const QString& column) {
        if (column == "subpageflag") paging_->UpdateState();
    });
    connect(items_, &DataItemsEditor::pageNeeded, this, [this](const QString& item) {
        Tabs()->setCurrentWidget(pages_);
        pages_->SelectWaitingItem(item);
    });
    connect(items_, &DataItemsEditor::groupWanted, this, [this](const QString& group) {
        Tabs()->setCurrentWidget(groups_);
        if (!group.isEmpty()) groups_->SelectGroup(group);
    });
}

void CollectionRuleEditor::OnRuleShown() {
    RememberCollecting(CurrentItemId());
    TreeChanged();
    basic_->UpdateCount();
    paging_->UpdateState();
    login_->FillLoginAddress();
    paging_->FillPages();
    if (Tabs()->currentWidget() == pages_) pages_->Shown();
}

void CollectionRuleEditor::OnTabShown(int index) {
    QWidget* shown = Tabs()->widget(index);
    if (shown == pages_) pages_->Shown();
    // Groups added on the cleaning tab are offered at once, not only after the next rule change.
    if (shown == items_) items_->RefreshGroups();
    if (shown == paging_) {
        paging_->FillPages();
        paging_->UpdateState();
    }
}

void CollectionRuleEditor::RememberCollecting(std::int64_t rule) {
    if (rule == 0 || collecting_before_.contains(rule)) return;
    try {
        if (auto row = store::ReadItemRow(Database(), "rule_c", rule)) collecting_before_[rule] = CollectingValues(*row);
    } catch (const store::StoreError& failure) {
        std::fprintf(stderr, "collection rule %lld not read: %s\n", static_cast<long long>(rule), failure.what());
    }
}

bool CollectionRuleEditor::CheckRuleFields() {
    if (CurrentItemId() == 0) return true;
    auto fail = [this](QWidget* tab, QWidget* field, const QString& message) {
        Tabs()->setCurrentWidget(tab);
        ShowInformation(this, message);
        FocusAll(field);
        return false;
    };
    QPlainTextEdit* types = download_->Extensions();
    if (rules::ContainsAnyWord(FieldText(types), ". < > = [ ] / @ % | ' `"))
        return fail(download_, types, "扩展名不能含有“. < > = [ ] / @ % | ' ` ”等符号");
    ReplaceFieldText(types, TidyLines(FieldText(types)));

    QPlainTextEdit* attributes = basic_->UrlAttributes();
    if (rules::TrimBlanks(FieldText(attributes)).empty())
        return fail(basic_, attributes, "HTMl网址标记属性名需要至少一个");
    if (!EveryLinePasses(attributes, IsWordLine))
        return fail(basic_, attributes, "属性名只能由英文字母、数字和下划线组成");

    QPlainTextEdit* dynamic = download_->DynamicAddresses();
    ReplaceFieldText(dynamic, TidyLines(FieldText(dynamic)));

    QPlainTextEdit* signs = download_->Attributes();
    if (download_->Enabled()->isChecked() && rules::TrimBlanks(FieldText(signs)).empty())
        return fail(download_, signs, "启用下载时，HTMl文件标记属性名需要至少一个");
    if (!EveryLinePasses(signs, HasNoBlank))
        return fail(download_, signs, "属性名不能有空格");
    return true;
}

bool CollectionRuleEditor::PagesPass() {
    if (CurrentItemId() == 0) return true;
    try {
        store::Settings settings;
        std::string error;
        store::LoadSettings(Database(), settings, error);
        store::CollectionRule rule = store::LoadCollectRule(Database(), CurrentItemId(), settings);
        // Only the pages are judged here; a rule still lacking its list is saved as it is.
        if (store::ValidateCollectRule(rule, "") != 5) return true;
    } catch (const store::StoreError& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
        return false;
    }
    ShowInformation(this, "采集页尚未设置或设置错误");
    Tabs()->setCurrentWidget(pages_);
    return false;
}

bool CollectionRuleEditor::ApplyChecks() {
    // The row is written whatever the checks found; they only point at what is wrong.
    CheckRuleFields();
    return true;
}

bool CollectionRuleEditor::OkChecks() {
    if (CurrentItemId() == 0) return true;
    if (!PostRow()) return false;
    if (!PagesPass()) return false;
    const bool passed = CheckRuleFields();
    PostRow();
    DropQueuesOfChangedRules();
    return passed;
}

void CollectionRuleEditor::TreeChanged() {
    // A rename in the tree is shown above the tabs at once.
    const store::FieldValue name = Field("name");
    const auto* text = std::get_if<std::string>(&name);
    rule_name_->setText(text ? QString::fromStdString(*text) : QString());
}

bool CollectionRuleEditor::CloseChecks() { return cancelling_ || CheckRuleFields(); }

void CollectionRuleEditor::reject() {
    // Cancel drops the edits, so there is nothing left to check.
    cancelling_ = true;
    RuleEditor::reject();
    cancelling_ = false;
}

void CollectionRuleEditor::DropQueuesOfChangedRules() {
    for (auto& [rule, before] : collecting_before_) {
        try {
            const auto row = store::ReadItemRow(Database(), "rule_c", rule);
            // A rule deleted meanwhile has no plans left to use it.
            if (!row) continue;
            std::vector<std::string> now = CollectingValues(*row);
            if (now == before) continue;
            Database().Execute("delete from list where postflag=0 and planid in (select id from plan where rulecj=?)",
                               rule);
            before = std::move(now);
        } catch (const store::StoreError& failure) {
            std::fprintf(stderr, "unpublished articles of the plans of rule %lld not deleted: %s\n",
                         static_cast<long long>(rule), failure.what());
        }
    }
}

}  // namespace gw::ui
