#pragma once
// The publish rule window's tab "语言翻译": the platform, the direction (each platform has its
// own list) and the parameters to translate.
#include <QWidget>

class QComboBox;
class QPlainTextEdit;

namespace gw::ui {

class FieldBinder;

class PublishTranslationTab : public QWidget {
    Q_OBJECT
public:
    PublishTranslationTab(FieldBinder& binder, QWidget* parent = nullptr);

    QComboBox* platform = nullptr;      // transmod
    QComboBox* google = nullptr;        // CBlang
    QComboBox* youdao = nullptr;        // cblang_yd
    QPlainTextEdit* parameters = nullptr;  // TransParas
};

}  // namespace gw::ui
