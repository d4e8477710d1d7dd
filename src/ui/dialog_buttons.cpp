/*
 * Builds a button box parented to the given widget, with an accept-role 确定 and a reject-role 取消
 * button named for lookup.
 */
#include "ui/dialog_buttons.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace gw::ui {

QDialogButtonBox* OkCancelButtons(QWidget* parent) {
    auto* buttons = new QDialogButtonBox(parent);
    buttons->addButton("确定", QDialogButtonBox::AcceptRole)->setObjectName("Btn_ok");
    buttons->addButton("取消", QDialogButtonBox::RejectRole)->setObjectName("Btn_cancel");
    return buttons;
}

}  // namespace gw::ui
