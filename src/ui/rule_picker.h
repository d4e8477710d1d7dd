#pragma once
// The drop-down of a plan's rule of one kind: the rules under their groups, ordered by group
// name and rule name; only rules can be chosen, a group is a heading.
#include <QComboBox>

#include <cstdint>

#include "store/connection.h"
#include "store/item_groups.h"

namespace gw::ui {

class RulePicker : public QComboBox {
    Q_OBJECT
public:
    RulePicker(store::Connection& db, store::ItemKind kind, QWidget* parent = nullptr);

    // Reads the rules again; the shown rule stays when it still exists.
    void Refill();
    // Shows the rule of the id; no text when it names no rule.
    void ShowRule(std::int64_t rule_id);
    // 0 when no rule is shown.
    std::int64_t RuleId() const;

signals:
    void ruleChosen(qint64 rule_id);

private:
    store::Connection& db_;
    store::ItemKind kind_;
};

}  // namespace gw::ui
