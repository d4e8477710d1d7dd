#pragma once
// The intermediate rule window's tabs "关键词" (keywords an article must contain) and "敏感词"
// (words that keep an article out), each a pair of memos for the title and the content.
#include <QWidget>

namespace gw::ui {

class FieldBinder;

class KeywordsTab : public QWidget {
    Q_OBJECT
public:
    KeywordsTab(FieldBinder& binder, QWidget* parent = nullptr);
};

class SensitiveWordsTab : public QWidget {
    Q_OBJECT
public:
    SensitiveWordsTab(FieldBinder& binder, QWidget* parent = nullptr);
};

}  // namespace gw::ui
