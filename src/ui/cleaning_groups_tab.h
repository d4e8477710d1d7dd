#pragma once
// The collection rule window's list of cleaning groups with their text export and import. The
// pairs of a group are edited by the cleaning group editor; this tab only lists the groups.
#include <QWidget>

class QListWidget;

namespace gw::ui {

class RuleEditor;

class CleaningGroupsTab : public QWidget {
    Q_OBJECT
public:
    explicit CleaningGroupsTab(RuleEditor& editor, QWidget* parent = nullptr);

    void Refresh();

private:
    RuleEditor& editor_;
    QListWidget* groups_ = nullptr;
};

}  // namespace gw::ui
