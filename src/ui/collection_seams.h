#pragma once
// What the rule windows hand to windows that other parts of the program provide: the browser that
// logs in and returns cookies, the rule test window and the step tests. A window that does not
// exist yet tells the user so and returns nothing; none pretends to have worked.
#include <QString>

#include <optional>

#include "store/item_groups.h"

class QWidget;

namespace gw::ui {

// The cookie text the user confirmed in the browser window for the rule kind, opened at the
// address; nothing when the user cancelled or took no cookies (the rule keeps its own).
std::optional<QString> TakeCookiesFromBrowser(QWidget* parent, store::ItemKind kind, const QString& address);

// The free rule test window ("测试工具").
void ShowRuleTestWindow(QWidget* parent);

// The step test of one rule field; step names the field's step as the button's hint does.
void RunCollectionStepTest(QWidget* parent, const QString& step);

}  // namespace gw::ui
