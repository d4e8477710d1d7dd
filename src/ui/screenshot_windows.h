#pragma once
// The screenshot tour's pictures of the settings window, the two article lists and the browser
// window on the demo site's first list page, and gwrs's update window.
#include <QString>

namespace gw::ui {

class WorkWindow;

void SaveSettingsAndListWindows(WorkWindow& work, const QString& dir);
void SaveBrowserWindow(WorkWindow& work, const QString& dir);
void SaveUpdateWindow(WorkWindow& work, const QString& dir);

}  // namespace gw::ui
