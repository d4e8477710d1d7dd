/*
 * Shared base of the rule windows. It maps the window's item kind to a rule kind, and from that
 * picks the plan column and the transfer modes. Whole rules, cleaning groups and parameter values
 * all move through a modal RuleTextWindow run by RunTransfer, which announces the window before
 * showing it. Exports and imports of whole rules first write the row being edited. Deleting a rule
 * is refused while any plan names it.
 */
#include "ui/rule_editor.h"

#include <QAction>
#include <QTreeWidgetItem>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "rules/text.h"
#include "store/rule_text_parts.h"
#include "ui/item_tree.h"
#include "ui/message_service.h"
#include "ui/rule_text_window.h"

namespace gw::ui {
namespace {

// cj gives Collection, key gives Intermediate, and every other kind gives Publish.
store::RuleKind RuleKindOf(store::ItemKind kind) {
    switch (kind) {
        case store::ItemKind::cj: return store::RuleKind::Collection;
        case store::ItemKind::key: return store::RuleKind::Intermediate;
        default: return store::RuleKind::Publish;
    }
}

// The plan table's column that refers to a rule of this kind; the final return covers values
// outside the enum.
const char* PlanColumn(store::RuleKind kind) {
    switch (kind) {
        case store::RuleKind::Collection: return "rulecj";
        case store::RuleKind::Intermediate: return "rulemg";
        case store::RuleKind::Publish: return "rulepost";
    }
    return "rulecj";
}

TransferMode ExportMode(store::RuleKind kind) {
    switch (kind) {
        case store::RuleKind::Collection: return TransferMode::export_collection_rule;
        case store::RuleKind::Intermediate: return TransferMode::export_intermediate_rule;
        case store::RuleKind::Publish: return TransferMode::export_publish_rule;
    }
    return TransferMode::export_collection_rule;
}

// Relies on each import mode directly following its export mode in TransferMode, so
// export_publish_rule plus one gives the publish import.
TransferMode ImportMode(store::RuleKind kind) {
    return static_cast<TransferMode>(static_cast<int>(ExportMode(kind)) + 1);
}

}  // namespace

RuleEditor::RuleEditor(store::Connection& db, store::ItemKind kind, QWidget* parent)
    : ItemEditorFrame(db, kind, parent), rule_kind_(RuleKindOf(kind)) {
    connect(ImportAction(), &QAction::triggered, this, &RuleEditor::ImportRule);
    connect(ExportAction(), &QAction::triggered, this, &RuleEditor::ExportRule);
}

// A listener of transferWindowOpened may drive the window synchronously; if it has finished the
// window, exec is skipped so the dialog is not shown again.
void RuleEditor::RunTransfer(RuleTextWindow& window) {
    bool finished = false;
    connect(&window, &QDialog::finished, this, [&finished] { finished = true; });
    emit transferWindowOpened(&window);
    // A listener may have answered and closed it already.
    if (!finished) window.exec();
}

// A column not stored as a string reads as empty.
std::string RuleEditor::CurrentText(const char* column) const {
    const store::FieldValue value = Field(column);
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

void RuleEditor::ExportRule() {
    if (!ItemTree::IsItemNode(Tree()->SelectedNode()) || CurrentItemId() == 0) return;
    // The text shows the rule as it stands, unwritten changes included.
    if (!PostRow()) return;
    const std::int64_t id = CurrentItemId();
    // Each call rereads the rule from the database, so the variant with accounts is built fresh. A
    // store error is shown and gives empty text.
    auto text_of = [this, id](bool with_accounts) {
        store::RuleTextExportOptions options;
        options.with_accounts = with_accounts;
        try {
            const auto text = store::ExportRuleText(Database(), rule_kind_, id, options);
            return text ? QString::fromStdString(rules::TrimBlanks(*text)) : QString();
        } catch (const store::StoreError& failure) {
            ShowWarning(this, QString::fromUtf8(failure.what()));
            return QString();
        }
    };
    RuleTextWindow window(ExportMode(rule_kind_), text_of(false), this);
    window.SetAccountsExport(text_of);
    RunTransfer(window);
}

void RuleEditor::ImportRule() {
    // Either a group or a rule node must be selected, since the import goes into a group.
    if (!Tree()->SelectedNode()) {
        ShowInformation(this, rule_kind_ == store::RuleKind::Collection ? "请选择规则" : "请选择方案组");
        return;
    }
    if (!PostRow()) return;
    RuleTextWindow window(ImportMode(rule_kind_), {}, this);
    window.SetImportAction([this](const QString& text) { return ImportRuleText(text); });
    RunTransfer(window);
}

bool RuleEditor::ImportRuleText(const QString& text) {
    QTreeWidgetItem* selected = Tree()->SelectedNode();
    if (!selected) return false;
    // A selected rule node stands for its parent group.
    QTreeWidgetItem* group = ItemTree::IsItemNode(selected) ? selected->parent() : selected;
    store::RuleTextImportOptions options;
    options.group_id = ItemTree::GroupIdOf(group);
    // Called for each name clash: Yes overwrites the existing rule, No imports it under a new
    // name.
    options.on_collision = [this](const std::string&) {
        return AskYesNo(this, "询问", "发现相同名称规则，是否覆盖？") ? store::NameCollision::Overwrite
                                                                      : store::NameCollision::NewName;
    };
    store::RuleTextImportResult result;
    try {
        result = store::ImportRuleText(Database(), rule_kind_, text.toStdString(), options);
    } catch (const store::StoreError& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
        return false;
    }
    switch (result.status) {
        // Text of another rule kind is declined without a message.
        case store::RuleTextImportStatus::NotThisKind:
            return false;
        case store::RuleTextImportStatus::Refused:
            std::fprintf(stderr, "rule text refused: %s\n", result.detail.c_str());
            ShowInformation(this, QString::fromStdString(result.message));
            return false;
        case store::RuleTextImportStatus::Imported:
            break;
    }
    // Only the first local list address is named in the notice.
    if (!result.local_list_addresses.empty()) {
        ShowInformation(this, "注意：导入的规则从本地文件读取列表地址：\n" +
                                  QString::fromStdString(result.local_list_addresses.front()));
    }
    // An overwritten rule keeps its existing node and only takes the new name; otherwise a node is
    // added to the group.
    QTreeWidgetItem* node = result.overwritten ? Tree()->FindNodeByItemId(result.id) : nullptr;
    if (node) {
        node->setText(0, QString::fromStdString(result.name));
    } else {
        node = Tree()->AddItemNode(group, result.id, QString::fromStdString(result.name));
    }
    Tree()->SortNodes();
    Tree()->expandItem(group);
    Tree()->SelectNode(node);
    // The row of an overwritten current rule was written behind the frame's back.
    if (CurrentItemId() == result.id) ReloadCurrentRow();
    MarkChanged();
    TreeChanged();
    // Renaming starts on the imported node straight after it is selected.
    Tree()->BeginRename(node);
    return true;
}

void RuleEditor::ExportCleaningGroup(const QString& group) {
    if (group.isEmpty()) {
        ShowInformation(this, "没有选择要导出的整理组");
        return;
    }
    // The group's text is cut from the current row's zhengliitem, unwritten edits included.
    const std::string text = store::CleaningGroupText(CurrentText("zhengliitem"), group.toStdString());
    RuleTextWindow window(TransferMode::export_cleaning_group, QString::fromStdString(text), this);
    RunTransfer(window);
}

void RuleEditor::ImportCleaningGroup() {
    // Only collection rules with a current row take a cleaning group.
    if (rule_kind_ != store::RuleKind::Collection || CurrentItemId() == 0) return;
    RuleTextWindow window(TransferMode::import_cleaning_group, {}, this);
    window.SetImportAction([this](const QString& text) {
        const store::ImportedCleaningGroup imported = store::ImportCleaningGroupText(
            CurrentText("zhengliname"), CurrentText("zhengliitem"), text.toStdString());
        if (!imported.ok) {
            ShowInformation(this, QString::fromStdString(imported.message));
            return false;
        }
        // Both columns are set before PostRow writes them; PostRow's result becomes the import
        // action's result.
        SetField("zhengliname", imported.zhengliname);
        SetField("zhengliitem", imported.zhengliitem);
        return PostRow();
    });
    RunTransfer(window);
}

void RuleEditor::ExportParameterValues(const std::vector<store::ParameterValue>& rows) {
    // Parameter values belong to publish rules only; without a current rule nothing opens.
    if (rule_kind_ != store::RuleKind::Publish || CurrentItemId() == 0) return;
    RuleTextWindow window(TransferMode::export_parameter_values,
                          QString::fromStdString(store::ParameterValueText(rows)), this);
    RunTransfer(window);
}

// Returns no rows when the window is cancelled, the rule kind is not Publish or there is no
// current rule; otherwise it returns the rows parsed by the import action.
std::vector<store::ParameterValue> RuleEditor::ImportParameterValues() {
    std::vector<store::ParameterValue> rows;
    if (rule_kind_ != store::RuleKind::Publish || CurrentItemId() == 0) return rows;
    RuleTextWindow window(TransferMode::import_parameter_values, {}, this);
    window.SetImportAction([&rows](const QString& text) {
        rows = store::ParseParameterValueText(text.toStdString());
        return true;
    });
    RunTransfer(window);
    return rows;
}

// The column name comes only from PlanColumn's fixed strings and the id is bound as a parameter. A
// query error blocks the delete, and among several plans only the first by name is reported.
bool RuleEditor::BeforeDeleteItem(std::int64_t item_id) {
    std::vector<std::string> plans;
    try {
        auto query = Database().Query(std::string("select name from plan where ") + PlanColumn(rule_kind_) +
                                          "=? order by name",
                                      item_id);
        while (query.Next()) plans.push_back(query.Text(0));
    } catch (const store::StoreError& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
        return false;
    }
    if (plans.empty()) return true;
    ShowInformation(this, "该规则正被方案“" + QString::fromStdString(plans.front()) + "”使用，不能删除");
    return false;
}

}  // namespace gw::ui
