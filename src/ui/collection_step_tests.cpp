// The collection rule window's step tests: the engine's test routine with its lines in the info
// window and the window's messages running while it fetches and matches.
#include <SQLiteCpp/Exception.h>

#include <QApplication>
#include <QPointer>

#include "engine/engine_host.h"
#include "engine/step_context.h"
#include "store/loaders.h"
#include "store/settings.h"
#include "ui/collection_rule_editor.h"
#include "ui/info_window.h"
#include "ui/message_service.h"

namespace gw::ui {
namespace {

// The test's front end: it keeps the windows alive; the fetch's retry notes are the work log's,
// which the rule window does not show.
class TestHost : public engine::EngineHost {
public:
    void WriteLog(engine::Pane, const std::string&, engine::Colour) override {}
    void Pump() override { QApplication::processEvents(); }
    void ShowMessage(const std::string& text) override { ShowInformation(nullptr, QString::fromUtf8(text)); }
};

}  // namespace

void CollectionRuleEditor::RunListTest(engine::ListTestStep step) {
    if (CurrentItemId() == 0 || !PostRow()) return;
    CloseInfoWindow();
    store::Settings settings;
    store::CollectionRule rule;
    try {
        std::string error;
        if (!store::LoadSettings(Database(), settings, error)) {
            ShowWarning(this, QString::fromStdString(error));
            return;
        }
        rule = store::LoadCollectRule(Database(), CurrentItemId(), settings);
    } catch (const SQLite::Exception& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
        return;
    }
    if (!rule.found) return;

    TestHost host;
    engine::EngineState state;
    state.BusyFlag = true;
    engine::StepContext ctx(host, state, Database(), settings);
    QPointer<InfoWindow> window;
    const engine::TestWriter write = [&](const std::string& text, engine::TestColour colour) {
        if (!state.BusyFlag) return;
        window = ShowInfoWindow(this);
        window->Attach(&state);
        QApplication::processEvents();
        if (window && state.BusyFlag) window->WriteTestLine(text, colour);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string address = engine::RunListTest(ctx, rule, step, std::nullopt, write);
    QApplication::restoreOverrideCursor();
    if (window) window->Attach(nullptr);
    state.BusyFlag = false;
    if (address.empty() || state.StopFlag) return;
    SetField("testurl", address);
    PostRow();
}

}  // namespace gw::ui
