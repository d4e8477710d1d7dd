#pragma once
// The collection rule window's tab "列表设置": the list addresses with the automatic list
// builder, the list area rule, the list entry rule and the article address composition.
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace gw::ui {

class FieldBinder;

class CollectionListTab : public QWidget {
    Q_OBJECT
public:
    CollectionListTab(FieldBinder& binder, QWidget* parent = nullptr);

    // Appends an address template to the list addresses as a new line.
    void AppendListAddress(const QString& address);

private:
    QPlainTextEdit* urllist_ = nullptr;
};

}  // namespace gw::ui
