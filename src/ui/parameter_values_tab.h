#pragma once
// The publish rule window's parameter values (paralistvalue) as a list, with their text export
// and import; the values are edited in the publish rule's parameter grid.
#include <QWidget>

class QTableWidget;

namespace gw::ui {

class RuleEditor;

class ParameterValuesTab : public QWidget {
    Q_OBJECT
public:
    explicit ParameterValuesTab(RuleEditor& editor, QWidget* parent = nullptr);

    void Refresh();

private:
    RuleEditor& editor_;
    QTableWidget* grid_ = nullptr;
};

}  // namespace gw::ui
