/*
 * Builds the translation tab: a platform box, two direction boxes that are both bound to TransLang
 * and share one grid cell, and the memo naming the parameters to translate. The editor shows one
 * of the two direction boxes at a time according to the platform.
 */
#include "ui/publish_translation_tab.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/field_binder.h"
#include "ui/help_window.h"
#include "ui/publish_help.h"
#include "ui/rule_form.h"

namespace gw::ui {

PublishTranslationTab::PublishTranslationTab(FieldBinder& binder, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_translate");
    platform = ChoiceBox(binder, this, "transmod", "transmod", {{"Google 谷歌", 0}, {"有道", 1}});
    google = ChoiceBox(binder, this, "CBlang", "TransLang",
                       {{"不翻译", 0},
                        {"中文到英文", 1},
                        {"英文到简体中文", 2},
                        {"英文到繁体中文", 3},
                        {"中文到简体中文", 4},
                        {"中文到繁体中文", 5},
                        {"中文到日文", 6},
                        {"日文到中文", 7}});
    // Values 6 and 7 carry the same numbers as in the first list, so those directions survive a
    // platform switch; 3 to 5 have no entry here.
    youdao = ChoiceBox(binder, this, "cblang_yd", "TransLang",
                       {{"不翻译", 0}, {"中文到英文", 1}, {"英文到中文", 2}, {"中文到日文", 6}, {"日文到中文", 7}});
    parameters = MemoField(binder, this, "TransParas", "TransParas");
    auto* grid = new QGridLayout;
    AddRow(grid, 0, "翻译平台", platform);
    AddRow(grid, 1, "翻译语言:", google);
    // Both language boxes share the row; the platform shows one of them.
    grid->addWidget(youdao, 1, 1);
    AddRow(grid, 2, "翻译对象参数名:", parameters, 2);
    grid->addWidget(MakeHelpButton(this, publish_help::kTranslateParams.title, publish_help::kTranslateParams.text), 2, 3, Qt::AlignTop);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Note(this, "鉴于翻译平台对于HTML代码处理不准确，建议仅对纯文字内容使用翻译。", kNoteMaroon));
    layout->addLayout(grid, 1);
}

}  // namespace gw::ui
