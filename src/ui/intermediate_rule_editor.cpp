/*
 * Builds the editor of key rules from four tabs that all bind their controls through one
 * FieldBinder on this editor, and shows the current rule's name in the tab corner. Before Apply or
 * OK, the four word-list columns are tidied in the stored row.
 */
#include "ui/intermediate_rule_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>

#include <string>
#include <variant>

#include "ui/field_binder.h"
#include "ui/intermediate_synonym_tab.h"
#include "ui/intermediate_watermark_tab.h"
#include "ui/intermediate_word_tabs.h"
#include "ui/rule_form.h"

namespace gw::ui {
namespace {

// Every line trimmed, blank lines dropped, lines joined by CR LF.
std::string TidyList(const std::string& text) {
    // Splitting on \r\n before \r or \n keeps a CR LF ending from counting as two breaks; e.g. " a
    // \r\n\r\nb\n" becomes "a\r\nb".
    QStringList lines;
    for (const QString& line : QString::fromStdString(text).split(QRegularExpression("\r\n|\r|\n")))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines.join("\r\n").toStdString();
}

}  // namespace

IntermediateRuleEditor::IntermediateRuleEditor(store::Connection& db, QWidget* parent)
    : RuleEditor(db, store::ItemKind::key, parent) {
    // The binder shows the row before the tabs add their own showing.
    binder_ = new FieldBinder(*this);
    keywords_ = new KeywordsTab(*binder_, this);
    sensitive_ = new SensitiveWordsTab(*binder_, this);
    synonyms_ = new SynonymTab(*binder_, *this, this);
    watermark_ = new WatermarkTab(*binder_, *this, this);
    AddTab(keywords_, "关键词");
    AddTab(sensitive_, "敏感词");
    AddTab(synonyms_, "伪原创");
    AddTab(watermark_, "水印设置");

    rule_name_ = AddRuleNameCorner(Tabs());
    // A name that is NULL or not text shows an empty label.
    connect(this, &ItemEditorFrame::currentItemChanged, this, [this] {
        const store::FieldValue name = Field("name");
        const auto* text = std::get_if<std::string>(&name);
        rule_name_->setText(text ? QString::fromStdString(*text) : QString());
    });
}

void IntermediateRuleEditor::TidyLists() {
    // Nothing is tidied while the current id is 0.
    if (CurrentItemId() == 0) return;
    for (const char* column : {"key_title", "key_content", "mg_title", "mg_content"}) {
        const store::FieldValue value = Field(column);
        const auto* text = std::get_if<std::string>(&value);
        if (!text) continue;
        const std::string tidy = TidyList(*text);
        // An already tidy list is not written back.
        if (tidy == *text) continue;
        SetField(column, tidy);
        // Reloading shows the tidied text in the bound controls, once for each changed column.
        binder_->Load();
    }
}

// Tidying never refuses, so both Apply and OK always go on.
bool IntermediateRuleEditor::ApplyChecks() {
    TidyLists();
    return true;
}

bool IntermediateRuleEditor::OkChecks() {
    TidyLists();
    return true;
}

}  // namespace gw::ui
