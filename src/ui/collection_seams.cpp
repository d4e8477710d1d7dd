#include "ui/collection_seams.h"

#include "ui/browser_window.h"
#include "ui/message_service.h"

namespace gw::ui {

std::optional<QString> TakeCookiesFromBrowser(QWidget* parent, store::ItemKind kind, const QString& address) {
    return OpenBrowserWindow(parent, kind == store::ItemKind::post ? kBrowserKindPublish : kBrowserKindCollection,
                             address);
}

void ShowRuleTestWindow(QWidget* parent) { ShowInformation(parent, "“规则测试”窗口在本版本中尚未提供。"); }

void RunCollectionStepTest(QWidget* parent, const QString& step) {
    ShowInformation(parent, "“" + step + "”的步进测试在本版本中尚未提供。");
}

}  // namespace gw::ui
