/*
 * A read-only list of the current row's cleaning group names, with export and import. The list is
 * rebuilt from zhengliname whenever the editor's current row changes and after each import. Export
 * passes the selected name, or empty text when nothing is selected.
 */
#include "ui/cleaning_groups_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <variant>

#include "ui/rule_editor.h"

namespace gw::ui {

CleaningGroupsTab::CleaningGroupsTab(RuleEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("Tab_zhengli");
    groups_ = new QListWidget(this);
    groups_->setObjectName("Lzhengli");
    auto* export_button = new QPushButton("导出", this);
    export_button->setObjectName("Btn_zl_export");
    auto* import_button = new QPushButton("导入", this);
    import_button->setObjectName("Btn_zl_import");
    for (QPushButton* button : {export_button, import_button}) button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(export_button);
    buttons->addWidget(import_button);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("整理组:", this));
    layout->addWidget(groups_, 1);
    layout->addLayout(buttons);

    connect(&editor, &ItemEditorFrame::currentItemChanged, this, &CleaningGroupsTab::Refresh);
    connect(export_button, &QPushButton::clicked, this, [this] {
        const QListWidgetItem* chosen = groups_->currentItem();
        editor_.ExportCleaningGroup(chosen ? chosen->text() : QString());
    });
    connect(import_button, &QPushButton::clicked, this, [this] {
        editor_.ImportCleaningGroup();
        Refresh();
    });
}

// The list is emptied first, so a names column holding no text leaves the list empty. Lines are
// split on LF or CR LF, then trimmed, and blank lines are dropped. For example, "a\r\n\r\n b \n"
// gives "a" and "b". The tab is disabled while the editor has no current row.
void CleaningGroupsTab::Refresh() {
    groups_->clear();
    const store::FieldValue names = editor_.Field("zhengliname");
    const auto* text = std::get_if<std::string>(&names);
    setEnabled(editor_.CurrentItemId() != 0);
    if (!text) return;
    for (const QString& line : QString::fromStdString(*text).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty()) groups_->addItem(line.trimmed());
}

}  // namespace gw::ui
