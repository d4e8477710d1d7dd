/*
 * Builds the keyword and sensitive word tabs. Each holds a title memo and a content memo bound
 * through the FieldBinder to their columns, with maroon notes explaining what the lists do.
 */
#include "ui/intermediate_word_tabs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/rule_form.h"

namespace gw::ui {
namespace {

// Creates a memo bound to the column, with a caption label set as its buddy. The memo gets stretch
// 1, so the two memos of a tab share the spare height equally.
QPlainTextEdit* AddMemo(FieldBinder& binder, QWidget* parent, QVBoxLayout* layout, const char* caption,
                        const char* name, const char* column, const QString& hint) {
    QPlainTextEdit* memo = MemoField(binder, parent, name, column);
    memo->setToolTip(hint);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(memo);
    layout->addWidget(label);
    layout->addWidget(memo, 1);
    return memo;
}

}  // namespace

KeywordsTab::KeywordsTab(FieldBinder& binder, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_keywords");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Note(this, "仅采集在标题或正文中含有下列关键词字符串的文章，多个请换行", kNoteMaroon));
    AddMemo(binder, this, layout, "标题关键词:", "keytitle", "key_title", "多个关键词请换行");
    AddMemo(binder, this, layout, "正文关键词:", "keycontent", "key_content", "多个关键词字符串请换行");
}

// Unlike the keywords tab, each memo here has its own note: one for titles, one for content.
SensitiveWordsTab::SensitiveWordsTab(FieldBinder& binder, QWidget* parent) : QWidget(parent) {
    setObjectName("Tab_sensitive");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Note(this, "不采集标题含有下列敏感词的文章", kNoteMaroon));
    AddMemo(binder, this, layout, "标题敏感词:", "mgtitle", "mg_title", "多个敏感词请换行");
    layout->addWidget(Note(this, "不采集内容含有下列敏感词的文章", kNoteMaroon));
    AddMemo(binder, this, layout, "正文敏感词:", "mgcontent", "mg_content", "多个敏感词请换行");
}

}  // namespace gw::ui
