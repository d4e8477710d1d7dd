#pragma once
// The plan editor's tab "一般": the three rule pickers with the buttons that open the rule
// windows, the pace and limits of the plan, the publishing order and the duplicate check.
#include <QWidget>

#include "store/connection.h"

class QLineEdit;
class QPushButton;

namespace gw::ui {

class FieldBinder;
class RulePicker;

class PlanGeneralTab : public QWidget {
    Q_OBJECT
public:
    PlanGeneralTab(FieldBinder& binder, store::Connection& db, QWidget* parent = nullptr);

    RulePicker* CollectionPicker() const { return cj_; }
    RulePicker* IntermediatePicker() const { return key_; }
    RulePicker* PublishPicker() const { return post_; }
    QPushButton* CollectionButton() const { return cj_button_; }
    QPushButton* IntermediateButton() const { return key_button_; }
    QPushButton* PublishButton() const { return post_button_; }

private:
    RulePicker* cj_ = nullptr;
    RulePicker* key_ = nullptr;
    RulePicker* post_ = nullptr;
    QPushButton* cj_button_ = nullptr;
    QPushButton* key_button_ = nullptr;
    QPushButton* post_button_ = nullptr;
};

}  // namespace gw::ui
