#pragma once
// The intermediate rule window ("中间配置"): the frame with the intermediate rules and the tabs
// "关键词", "敏感词", "伪原创" and "水印设置". Apply and OK store the word lists tidied: no blank
// lines, no blanks around a word (a blank line would otherwise be a word found in every text).
#include "ui/rule_editor.h"

class QLabel;

namespace gw::ui {

class FieldBinder;
class KeywordsTab;
class SensitiveWordsTab;
class SynonymTab;
class WatermarkTab;

class IntermediateRuleEditor : public RuleEditor {
    Q_OBJECT
public:
    explicit IntermediateRuleEditor(store::Connection& db, QWidget* parent = nullptr);

    SynonymTab* Synonyms() const { return synonyms_; }
    WatermarkTab* Watermark() const { return watermark_; }

protected:
    bool ApplyChecks() override;
    bool OkChecks() override;

private:
    void TidyLists();

    FieldBinder* binder_ = nullptr;
    QLabel* rule_name_ = nullptr;
    KeywordsTab* keywords_ = nullptr;
    SensitiveWordsTab* sensitive_ = nullptr;
    SynonymTab* synonyms_ = nullptr;
    WatermarkTab* watermark_ = nullptr;
};

}  // namespace gw::ui
