#include "ui/collection_seams.h"

#include "ui/message_service.h"

namespace gw::ui {

std::optional<QString> TakeCookiesFromBrowser(QWidget* parent, store::ItemKind, const QString&) {
    ShowInformation(parent, "“浏览器”窗口在本版本中尚未提供，请登录后将Cookies粘贴到“编辑Cookies”中。");
    return std::nullopt;
}

void ShowRuleTestWindow(QWidget* parent) { ShowInformation(parent, "“规则测试”窗口在本版本中尚未提供。"); }

void RunCollectionStepTest(QWidget* parent, const QString& step) {
    ShowInformation(parent, "“" + step + "”的步进测试在本版本中尚未提供。");
}

}  // namespace gw::ui
