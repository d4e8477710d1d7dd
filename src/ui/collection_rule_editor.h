#pragma once
// The collection rule window: the shared frame with the rule's eight tabs, the field checks run
// by Apply, OK and closing, and the queues of the plans whose rule changed.
#include <QString>

#include <cstdint>
#include <set>

#include "ui/rule_editor.h"

class QLabel;

namespace gw::ui {

class CleaningGroupEditor;
class CollectionBasicTab;
class CollectionDownloadTab;
class CollectionListTab;
class CollectionLoginTab;
class CollectionPagesEditor;
class CollectionPagingTab;
class DataItemsEditor;
class FieldBinder;

class CollectionRuleEditor : public RuleEditor {
    Q_OBJECT
public:
    explicit CollectionRuleEditor(store::Connection& db, QWidget* parent = nullptr);

    // The checks of the file, attribute and download fields, in order; the first failure shows
    // its tab and message and selects the field. A window without a current rule passes.
    bool CheckRuleFields();

    void reject() override;

protected:
    bool ApplyChecks() override;
    bool OkChecks() override;
    bool CloseChecks() override;

private:
    void OnRuleShown();
    void OnTabShown(int index);
    void NoteFieldEdited(const QString& column);
    bool PagesPass();
    // Only the plans that use a changed rule lose their unpublished articles.
    void DropQueuesOfChangedRules();

    FieldBinder* binder_ = nullptr;
    QLabel* rule_name_ = nullptr;
    CollectionBasicTab* basic_ = nullptr;
    CollectionListTab* list_ = nullptr;
    DataItemsEditor* items_ = nullptr;
    CollectionPagesEditor* pages_ = nullptr;
    CollectionPagingTab* paging_ = nullptr;
    CollectionDownloadTab* download_ = nullptr;
    CleaningGroupEditor* groups_ = nullptr;
    CollectionLoginTab* login_ = nullptr;
    // The rules whose collecting fields were edited while the window is open.
    std::set<std::int64_t> changed_rules_;
    bool cancelling_ = false;
};

}  // namespace gw::ui
