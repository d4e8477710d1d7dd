#pragma once
// The 确定 / 取消 row of the dialogs, with the object names the tests find them by.
class QDialogButtonBox;
class QWidget;

namespace gw::ui {

// 确定 ("Btn_ok") emits accepted(), 取消 ("Btn_cancel") rejected().
QDialogButtonBox* OkCancelButtons(QWidget* parent);

}  // namespace gw::ui
