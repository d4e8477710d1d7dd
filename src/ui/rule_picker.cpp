/*
 * Fills a combo box with the rules of one item kind, read from the kind's table and joined to the
 * glist groups. Bold, non-selectable group headings are followed by indented rule rows that carry
 * the rule id as user data. Refill rebuilds the list and keeps the current id. ShowRule and RuleId
 * read and set the choice by id. Only a user choice emits ruleChosen.
 */
#include "ui/rule_picker.h"

#include <QApplication>
#include <QStandardItemModel>

#include <cstdio>
#include <string>

#include "store/item_row.h"

namespace gw::ui {

RulePicker::RulePicker(store::Connection& db, store::ItemKind kind, QWidget* parent)
    : QComboBox(parent), db_(db), kind_(kind) {
    // Refill casts model() back to QStandardItemModel, so this model has to stay in place.
    setModel(new QStandardItemModel(this));
    setMinimumContentsLength(16);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated fires only on a user choice. A heading has no id, so RuleId gives 0 for it and
    // nothing is emitted.
    connect(this, &QComboBox::activated, this, [this] {
        if (RuleId() != 0) emit ruleChosen(RuleId());
    });
}

void RulePicker::Refill() {
    // The id is read before clear(), because clearing loses the current index.
    const std::int64_t shown = RuleId();
    auto* items = static_cast<QStandardItemModel*>(model());
    // Signals stay blocked while the list is rebuilt and the old choice is restored, so no index
    // changes reach listeners.
    const QSignalBlocker quiet(this);
    items->clear();
    const store::ItemKindInfo& info = store::InfoOf(kind_);
    try {
        // The ordering keeps each group's rules consecutive, and the heading logic below depends
        // on that.
        auto query = db_.Query("select r.id, r.name, g.g_id, g.g_name from " + store::QuoteIdentifier(info.table) +
                                   " r join glist g on g.g_id=r.g_id where g.g_type=? order by g.g_name, r.name",
                               info.group_kind);
        // -1 makes the first row open a heading.
        std::int64_t group = -1;
        while (query.Next()) {
            if (query.Int64(2) != group) {
                group = query.Int64(2);
                auto* heading = new QStandardItem(QString::fromStdString(query.Text(3)));
                // Enabled but not selectable, so a heading can't become the choice.
                heading->setFlags(Qt::ItemIsEnabled);  // shown, not choosable
                QFont bold = heading->font();
                bold.setBold(true);
                heading->setFont(bold);
                items->appendRow(heading);
            }
            // The four leading spaces indent a rule under its heading.
            auto* rule = new QStandardItem("    " + QString::fromStdString(query.Text(1)));
            // RuleId and ShowRule look rules up through this role.
            rule->setData(QVariant::fromValue<qlonglong>(query.Int64(0)), Qt::UserRole);
            items->appendRow(rule);
        }
    } catch (const store::StoreError& failure) {
        // The picker stays empty; the plan keeps the rule id it stores.
        std::fprintf(stderr, "rule list not read: %s\n", failure.what());
    }
    // This also runs after a read failure. An id that is no longer listed leaves the box blank.
    ShowRule(shown);
}

void RulePicker::ShowRule(std::int64_t rule_id) {
    const QSignalBlocker quiet(this);
    // findData gives -1 for an id that is not listed. For example, the id of a deleted rule shows
    // no text, just like 0 does.
    setCurrentIndex(rule_id == 0 ? -1 : findData(QVariant::fromValue<qlonglong>(rule_id), Qt::UserRole));
}

std::int64_t RulePicker::RuleId() const {
    // With nothing current, the result is 0. Otherwise it is the stored id: a row holding 42 gives
    // 42.
    return currentIndex() < 0 ? 0 : currentData(Qt::UserRole).toLongLong();
}

}  // namespace gw::ui
