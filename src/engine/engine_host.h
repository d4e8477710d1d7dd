#pragma once
// All the engine knows of its front end: the main window, the console of the daemon or a test's
// recording host implements it.
#include <string>

namespace gw::engine {

// The five log panes.
enum class Pane { Info, codeview, codeview_fx, codeview_post, codeview_result };

// Line colours: red (255,0,0) errors, warnings, interruptions; blue (0,0,255) start and end of
// steps; green (0,128,0) retries and advice; grey (128,128,128) separators and stops; purple
// (128,0,128) warnings that let the work go on; teal (0,128,128) capture names.
enum class Colour { black, red, blue, green, grey, purple, teal };

// Which of the start button, the stop button and the two manual buttons may be clicked.
struct ButtonStates {
    bool start = true;
    bool stop = false;
    bool manual = true;
    bool operator==(const ButtonStates&) const = default;
};

class EngineHost {
public:
    virtual ~EngineHost() = default;
    // Appends the text (line breaks inside give several lines) to the pane in that colour.
    virtual void WriteLog(Pane pane, const std::string& text, Colour colour) = 0;
    // False for a pane the front end does not show: steps then need not build its text.
    virtual bool ShowsPane(Pane pane) const { return true; }
    // Keeps the front end alive during long work: called at every wait and network point.
    virtual void Pump() = 0;
    // False for a front end without windows: the pauses of a millisecond or two that only let
    // a window repaint between items are then a single pump.
    virtual bool HasWindows() const { return true; }
    // A message box for paths the user started by hand; returns when it was dismissed.
    virtual void ShowMessage(const std::string& text) = 0;
    // The one-line status: the start window's text while starting, the status bar afterwards.
    // A front end without a status line may ignore it.
    virtual void SetStatusText(const std::string& text) {}
    // Empties panes: "" codeview, codeview_fx and codeview_post; "all" every text pane; a pane's
    // name that pane. A front end that keeps no panes may ignore it.
    virtual void ClearPanes(const std::string& selector) {}
    // The window caption, the application title and the tray hint naming the plan at work.
    virtual void SetCaptions(const std::string& window_caption, const std::string& app_title,
                             const std::string& tray_hint) {}
    // The progress bar of a transfer, 0-100. A front end without one may ignore it.
    virtual void SetProgress(int percent) {}
    // The seconds since the last network activity (the label Ltimeout).
    virtual void SetIdleSeconds(int seconds) {}
    // The enabled states of the start, stop and manual buttons.
    virtual void SetButtons(const ButtonStates& buttons) {}
    // The plan tree's ticks or current plan changed: repaint it.
    virtual void PlanTreeChanged() {}
    // The current plan changed or may have new articles: reopen the work grid.
    virtual void WorkQueryChanged() {}
    // A restart was granted: close the main work as the close box does (the closing steps save
    // CurrentPlanId), so the restarted program resumes it.
    virtual void RequestClose() {}
};

}  // namespace gw::engine
