#pragma once
// The start window: a small always-on-top panel that shows what the start is doing, and the
// engine's front end while the start checks run (before the main window exists).
#include <QWidget>

#include <string>
#include <vector>

#include "engine/engine_host.h"

class QLabel;

namespace gw::ui {

class StartWindow : public QWidget, public engine::EngineHost {
    Q_OBJECT
public:
    explicit StartWindow(QWidget* parent = nullptr);

    // Shows the window centred and paints it at once.
    void ShowNow();

    void WriteLog(engine::Pane pane, const std::string& text, engine::Colour colour) override;
    void Pump() override;
    void ShowMessage(const std::string& text) override;
    void SetStatusText(const std::string& text) override;

    // The lines the checks wrote for the panes, for the main window to show once it exists.
    struct Line {
        engine::Pane pane;
        std::string text;
        engine::Colour colour;
    };
    const std::vector<Line>& Lines() const { return lines_; }

private:
    QLabel* panel_;
    std::vector<Line> lines_;
};

}  // namespace gw::ui
