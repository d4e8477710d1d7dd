#pragma once
// The collection rule window: the shared frame with the rule's eight tabs, the field checks run
// by Apply, OK and closing, and the queues of the plans whose rule changed.
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/step_test.h"
#include "engine/step_test_fields.h"
#include "store/settings.h"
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

    // A list test of the current rule as it is stored once its pending changes are written; its
    // lines go to the info window and its first article address to testurl.
    void RunListTest(engine::ListTestStep step);
    // The data item test of the item as the item tab shows it, on page source the user gives.
    void RunItemTest();
    // The test of a page, paging, cleaning group or file address field as its tab shows it (the
    // file addresses as stored once pending changes are written), on input the user gives.
    void RunFieldTest(engine::FieldTestStep step);

protected:
    bool ApplyChecks() override;
    bool OkChecks() override;
    bool CloseChecks() override;
    void TreeChanged() override;

private:
    // The test input window with the prompt in the mode's form (the address bar and where the
    // test address goes); the confirmed text, or nothing when cancelled.
    std::optional<std::string> AskTestInput(const QString& prompt, engine::TestInputMode mode,
                                            const store::CollectionRule& rule, const store::Settings& settings);
    // The settings and the current rule as stored; false (after its message) when they cannot be read.
    bool LoadTestRule(store::Settings& settings, store::CollectionRule& rule);
    void OnRuleShown();
    void OnTabShown(int index);
    // Notes what the rule collects by as it is stored, the first time it is shown.
    void RememberCollecting(std::int64_t rule);
    bool PagesPass();
    // Only the plans that use a rule whose collecting columns changed lose their unpublished
    // articles.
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
    // What each rule shown in this window collected by when it was first shown.
    std::map<std::int64_t, std::vector<std::string>> collecting_before_;
    bool cancelling_ = false;
};

}  // namespace gw::ui
