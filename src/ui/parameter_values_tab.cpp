/*
 * Shows the current publish rule's paralistvalue field as a read-only two-column table of
 * parameter names and values, split with rules::SplitBlocks. The tab rebuilds itself through
 * Refresh each time the editor's current item changes and after an import. Export goes straight to
 * the editor. Nothing in this tab writes cells back to the field.
 */
#include "ui/parameter_values_tab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>
#include <variant>
#include <vector>

#include "rules/blocks.h"
#include "ui/rule_editor.h"

namespace gw::ui {

ParameterValuesTab::ParameterValuesTab(RuleEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("Tab_paralist");
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName("paralist");
    grid_->setHorizontalHeaderLabels({"发布项参数名", "取值"});
    grid_->horizontalHeaderItem(0)->setToolTip("对应您的采集规则里为数据项取的名称");
    grid_->horizontalHeaderItem(1)->setToolTip("参数的取值，可以引用数据项或其他参数的值");
    grid_->horizontalHeader()->setStretchLastSection(true);
    // The grid is only a view: Refresh fills every cell, and nothing here copies a typed cell back
    // into paralistvalue.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* import_button = new QPushButton("导入", this);
    import_button->setObjectName("Btn_para_import");
    auto* export_button = new QPushButton("导出", this);
    export_button->setObjectName("Btn_para_export");
    for (QPushButton* button : {export_button, import_button}) button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(import_button);
    buttons->addWidget(export_button);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);

    connect(&editor, &ItemEditorFrame::currentItemChanged, this, &ParameterValuesTab::Refresh);
    connect(export_button, &QPushButton::clicked, &editor, &RuleEditor::ExportParameterValues);
    // The import changes the field through the editor, so the grid is rebuilt right after it to
    // show the imported values.
    connect(import_button, &QPushButton::clicked, this, [this] {
        editor_.ImportParameterValues();
        Refresh();
    });
}

void ParameterValuesTab::Refresh() {
    // Rows are cleared first, so with no current item or a non-text field the tab ends with an
    // empty grid; it is also disabled when no item is current.
    grid_->setRowCount(0);
    setEnabled(editor_.CurrentItemId() != 0);
    const store::FieldValue value = editor_.Field("paralistvalue");
    const auto* text = std::get_if<std::string>(&value);
    if (!text) return;
    std::vector<std::string> names;
    std::vector<std::string> contents;
    // SplitBlocks fills the two vectors side by side. The row count follows names, and contents is
    // read at the same index for the value column.
    rules::SplitBlocks(*text, names, contents);
    grid_->setRowCount(static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        grid_->setItem(static_cast<int>(i), 0, new QTableWidgetItem(QString::fromStdString(names[i])));
        grid_->setItem(static_cast<int>(i), 1, new QTableWidgetItem(QString::fromStdString(contents[i])));
    }
}

}  // namespace gw::ui
