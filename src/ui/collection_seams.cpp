/*
 * Routes the rule windows' requests to the browser window, the rule test window and the collection
 * editor's step tests. RunCollectionStepTest turns a step name into a list, field or item test,
 * and any name it cannot place ends in a message to the user.
 */
#include "ui/collection_seams.h"

#include <map>

#include "ui/browser_window.h"
#include "ui/collection_rule_editor.h"
#include "ui/message_service.h"
#include "ui/rule_test_window.h"

namespace gw::ui {

std::optional<QString> TakeCookiesFromBrowser(QWidget* parent, store::ItemKind kind, const QString& address) {
    // The publish kind opens the publishing browser; every other kind opens the collection
    // browser.
    return OpenBrowserWindow(parent, kind == store::ItemKind::post ? kBrowserKindPublish : kBrowserKindCollection,
                             address);
}

void ShowRuleTestWindow(QWidget* parent) {
    RuleTestWindow window(parent);
    // exec is modal and returns once the window closes.
    window.exec();
}

void RunCollectionStepTest(QWidget* parent, const QString& step) {
    // Two names lead to the region step, since the list address and the list region rule are
    // tested together.
    static const std::map<QString, engine::ListTestStep> list_steps{
        {"列表网址", engine::ListTestStep::region},
        {"列表区域规则", engine::ListTestStep::region},
        {"列表分析规则", engine::ListTestStep::entries},
        {"文章网址合成", engine::ListTestStep::addresses}};
    // qobject_cast gives null when the button's window is not a collection rule editor; every test
    // is then skipped and the message is shown.
    auto* editor = qobject_cast<CollectionRuleEditor*>(parent->window());
    const auto list_step = list_steps.find(step);
    if (editor && list_step != list_steps.end()) {
        editor->RunListTest(list_step->second);
        return;
    }
    using engine::FieldTestStep;
    static const std::map<QString, FieldTestStep> field_steps{
        {"下级页面网址规则", FieldTestStep::page_rule},   {"下级页面网址合成", FieldTestStep::page_address},
        {"分页区域规则", FieldTestStep::paging_region},   {"分页分析规则", FieldTestStep::paging_links},
        {"分页网址合成", FieldTestStep::paging_addresses}, {"当前网址分解", FieldTestStep::address_split},
        {"逻辑分页", FieldTestStep::logic_paging},        {"数据整理", FieldTestStep::cleaning},
        {"文件网址", FieldTestStep::files}};
    const auto field_step = field_steps.find(step);
    if (editor && field_step != field_steps.end()) {
        editor->RunFieldTest(field_step->second);
        return;
    }
    // This single name runs the item test, which takes its input from the item tab rather than
    // from a step value.
    if (editor && step == "数据项采集规则") {
        editor->RunItemTest();
        return;
    }
    ShowInformation(parent, "“" + step + "”的步进测试在本版本中尚未提供。");
}

}  // namespace gw::ui
