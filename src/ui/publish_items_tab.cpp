/*
 * Builds the items tab from six parameter-name fields and the parameter grid. Each name field is
 * bound to the rule column of the same name and is also recorded in name_fields with that column,
 * so other code can read the names the grid's rows are checked against. The name fields are laid
 * out two pairs to a row. The grid below them takes the rule editor rather than the binder,
 * because it stores its rows itself when saved.
 */
#include "ui/publish_items_tab.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/publish_parameter_grid.h"
#include "ui/help_window.h"
#include "ui/publish_help.h"
#include "ui/rule_form.h"

namespace gw::ui {

PublishItemsTab::PublishItemsTab(FieldBinder& binder, RuleEditor& editor, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_items");
    auto* names = new QGroupBox("发布参数名", this);
    auto* grid_layout = new QGridLayout(names);
    // Each entry's column string is used as both the field's object name and its bound column.
    const struct {
        const char* column;
        const char* caption;
    } fields[] = {{"ptitle", "标题发布参数名:<span style='color:red'>*</span>"},
                  {"pcontent", "正文发布参数名:"},
                  {"puser", "用户发布参数名:"},
                  {"ppsw", "密码发布参数名:"},
                  {"psurl", "文章网址发布参数名:"},
                  {"pfiles", "文件列表发布参数名:"}};
    int at = 0;
    for (const auto& field : fields) {
        QLineEdit* edit = TextField(binder, names, field.column, field.column);
        // Each parameter name is limited to 50 characters as it is typed.
        edit->setMaxLength(50);
        name_fields.emplace_back(edit, field.column);
        // Two fields a row.
        const int row = at / 2;
        // Each field takes a label column and an edit column. For example, at=0 goes to row 0,
        // columns 0–1; at=1 to row 0, columns 2–3; and at=5 to row 2, columns 2–3.
        const int column = (at % 2) * 2;
        auto* label = new QLabel(field.caption, names);
        label->setBuddy(edit);
        grid_layout->addWidget(label, row, column);
        grid_layout->addWidget(edit, row, column + 1);
        ++at;
    }
    // Column 4 of row 0 lies just to the right of the second name pair.
    grid_layout->addWidget(MakeHelpButton(names, publish_help::kItems.title, publish_help::kItems.text), 0, 4);
    auto* values = new QGroupBox("参数取值:", this);
    auto* values_layout = new QVBoxLayout(values);
    grid = new PublishParameterGrid(editor, values);
    auto* values_head = new QHBoxLayout;
    values_head->addStretch(1);
    values_head->addWidget(MakeHelpButton(values, publish_help::kValues.title, publish_help::kValues.text));
    values_layout->addLayout(values_head);
    values_layout->addWidget(grid);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(names);
    // Only the values group stretches, so extra height goes to the parameter grid.
    layout->addWidget(values, 1);
}

}  // namespace gw::ui
