#pragma once
// The info window of the step tests: the coloured lines of one test, always on top at the bottom
// left of the screen. Closing it in any way ends the test that writes into it.
#include <QDialog>

#include <string>

#include "engine/engine_state.h"
#include "engine/step_test.h"

class QTextEdit;

namespace gw::ui {

class InfoWindow : public QDialog {
    Q_OBJECT
public:
    explicit InfoWindow(QWidget* parent = nullptr);
    ~InfoWindow() override;

    // The flags of the test writing into the window: closing clears BusyFlag and sets StopFlag.
    void Attach(engine::EngineState* state) { state_ = state; }
    // Appends the text as a new line in the colour, scrolled into view.
    void WriteTestLine(const std::string& text, engine::TestColour colour);
    // The lines as plain text, one paragraph a line.
    QString PlainText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void EndTest();

    QTextEdit* pane_ = nullptr;
    engine::EngineState* state_ = nullptr;
};

// The info window open now, or none.
InfoWindow* OpenInfoWindow();
// Closes the open info window, so that the next test starts with an empty one.
void CloseInfoWindow();
// The open window, made and placed when there is none, shown and brought to the front.
InfoWindow* ShowInfoWindow(QWidget* owner);

}  // namespace gw::ui
