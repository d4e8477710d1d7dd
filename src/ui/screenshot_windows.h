#pragma once
// The screenshot tour's pictures of the settings window, the two article lists and the browser
// window on the demo site's first list page, the step test windows and gwrs's update window.
#include <QString>

class QWidget;

namespace gw::ui {

class WorkWindow;

void SaveSettingsAndListWindows(WorkWindow& work, const QString& dir);
void SaveBrowserWindow(WorkWindow& work, const QString& dir);
void SaveUpdateWindow(WorkWindow& work, const QString& dir);
// The info window after a list test and after a data item test of the first collection rule,
// the test input window of the data item test with the article page fetched into it, and the
// rule test window.
void SaveStepTestWindows(WorkWindow& work, const QString& dir);
// The rule text editor in each mode and the input window in each mode.
void SaveTagEditors(QWidget& parent, const QString& dir);

}  // namespace gw::ui
