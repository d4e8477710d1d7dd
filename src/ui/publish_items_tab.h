#pragma once
// The publish rule window's tab "发布项": the names of the parameters that carry the title, the
// content, the account, the source address and the file list, and the grid of further
// parameters with their value templates.
#include <QWidget>

#include <utility>
#include <vector>

class QLineEdit;

namespace gw::ui {

class FieldBinder;
class PublishParameterGrid;
class RuleEditor;

class PublishItemsTab : public QWidget {
    Q_OBJECT
public:
    PublishItemsTab(FieldBinder& binder, RuleEditor& editor, QWidget* parent = nullptr);

    // Each name field with its column: ptitle, pcontent, puser, ppsw, psurl, pfiles.
    std::vector<std::pair<QLineEdit*, const char*>> name_fields;
    PublishParameterGrid* grid = nullptr;
};

}  // namespace gw::ui
