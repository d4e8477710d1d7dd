#pragma once
// A developer's tour for the documentation: it drives the main window through a list step and an
// article step by its own buttons, saves a picture of every pane, of every tab of the editors and
// of the transfer window in each mode, then closes the program. Started by the hidden option
// --screenshots DIR.
#include <QString>

class QWidget;

namespace gw::ui {

class WorkWindow;

// Saves what the widget shows as DIR/name.png; false, with a line on stderr, when it cannot.
bool SaveScreenshot(QWidget* widget, const QString& dir, const QString& name);

// Begins the tour once the event loop runs; the program quits at its end.
void StartScreenshotTour(WorkWindow& work, const QString& dir);

}  // namespace gw::ui
