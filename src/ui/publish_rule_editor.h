#pragma once
// The publish rule window ("发布配置"): the frame with the publish rules and the tabs
// "基本设置", "发布项", "账号密码", "语言翻译", "文件上传" and "模拟Web发布".
//
// The parameter grid keeps its edits until they are saved; Apply, OK and closing first end an
// edit still open in a cell, so that a value typed and confirmed with OK is never lost, and OK or
// closing stay in the window when the grid refuses its rows; moving to another rule stores them
// too.
#include "store/parameter_grid.h"
#include "ui/rule_editor.h"

class QLabel;
class QLineEdit;

namespace gw::ui {

class FieldBinder;
class PublishAccountsTab;
class PublishBasicTab;
class PublishItemsTab;
class PublishParameterGrid;
class PublishTranslationTab;
class PublishUploadTab;
class PublishWebTab;

class PublishRuleEditor : public RuleEditor {
    Q_OBJECT
public:
    explicit PublishRuleEditor(store::Connection& db, QWidget* parent = nullptr);

    PublishParameterGrid* ParameterGrid() const;
    // SaveParams: the grid's rows checked against the name fields and written.
    bool SaveParams();

protected:
    bool ApplyChecks() override;
    bool OkChecks() override;
    bool CloseChecks() override;
    void reject() override;

private:
    void ShowRule();
    // Another rule became current while the grid held unsaved rows of the one before: they are
    // stored into that rule when they pass the checks, as its other changes were.
    void KeepRowsOfPreviousRule();
    void FollowReplyAndWebState();
    void OnReplyToggled(bool on);
    void OnWebToggled(bool on);
    void ShowLanguageBox();
    // A name field left with a character a parameter name may not hold: told, emptied, focused.
    bool CheckNameField(QLineEdit* field, const char* column);
    // The name fields of the items tab; false at the first refused one.
    bool CheckNameFields();
    store::ParameterNameFields NameFields() const;
    void TidyTransParas();
    void TidyServer();
    void TidyReferer();
    void OnGetCookies();
    // Ends edits still open in the grids.
    void CommitEdits();

    FieldBinder* binder_ = nullptr;
    QLabel* rule_name_ = nullptr;
    PublishBasicTab* basic_ = nullptr;
    PublishItemsTab* items_ = nullptr;
    PublishAccountsTab* accounts_ = nullptr;
    PublishTranslationTab* translation_ = nullptr;
    PublishUploadTab* upload_ = nullptr;
    PublishWebTab* web_ = nullptr;
    // Cancel closes without storing anything.
    bool discarding_ = false;
};

}  // namespace gw::ui
