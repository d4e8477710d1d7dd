// The collection rule window's step tests: the engine's test routine with its lines in the info
// window and the window's messages running while it fetches and matches.
#include <SQLiteCpp/Exception.h>

#include <QApplication>
#include <QPointer>

#include <variant>

#include "engine/engine_host.h"
#include "engine/step_context.h"
#include "store/loaders.h"
#include "store/settings.h"
#include "ui/field_binder.h"
#include "engine/page_fetch.h"
#include "rules/text.h"
#include "ui/collection_rule_editor.h"
#include "ui/data_items_editor.h"
#include "ui/info_window.h"
#include "ui/message_service.h"
#include "ui/test_input_window.h"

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

std::string StoredText(const store::FieldValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

// Writes into the info window while the test runs; nothing once the window was closed.
engine::TestWriter InfoWriter(QWidget* owner, engine::EngineState& state, QPointer<InfoWindow>& window) {
    return [owner, &state, &window](const std::string& text, engine::TestColour colour) {
        if (!state.BusyFlag) return;
        window = ShowInfoWindow(owner);
        window->Attach(&state);
        QApplication::processEvents();
        if (window && state.BusyFlag) window->WriteTestLine(text, colour);
    };
}

}  // namespace

std::optional<std::string> CollectionRuleEditor::AskTestInput(const QString& prompt,
                                                              const store::CollectionRule& rule,
                                                              const store::Settings& settings) {
    TestHost host;
    const PageFetcher fetch = [&](const QString& address) -> std::optional<QString> {
        engine::EngineState state;
        engine::StepContext ctx(host, state, Database(), settings);
        std::string url = address.toStdString(), text;
        if (engine::FetchRulePage(ctx, rule, url, "", {}, text) != engine::PageFetch::ok) return std::nullopt;
        // The address fetched becomes the rule's test address.
        SetField("testurl", address.toStdString());
        PostRow();
        return QString::fromStdString(text);
    };
    TestInputWindow input(prompt, true, fetch, this);
    input.SetAddress(QString::fromStdString(rule.testurl));
    if (input.exec() != QDialog::Accepted) return std::nullopt;
    return MemoToColumn(input.Content());
}

void CollectionRuleEditor::RunItemTest() {
    const engine::ItemTest item = items_->ShownTest();
    if (const auto refusal = engine::ItemTestRefusal(item)) {
        ShowInformation(this, QString::fromStdString(*refusal));
        return;
    }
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
    engine::EngineState state;
    state.BusyFlag = true;
    QPointer<InfoWindow> window;
    const engine::TestWriter write = InfoWriter(this, state, window);
    const std::string groups = StoredText(Field("zhengliitem"));
    std::string page;
    if (engine::ItemTestNeedsPage(item)) {
        const QString name = QString::fromStdString(rules::TrimBlanks(item.name));
        const auto input = AskTestInput("请在内容栏输入“" + name + "”数据项所在网页的源代码", rule, settings);
        if (!input) return;
        if (rules::TrimBlanks(*input).empty()) {
            ShowInformation(this, "没有输入用于测试的网页源代码");
            return;
        }
        page = *input;
    }
    engine::RunItemTest(item, page, groups, settings.istrimrule, write);
    if (window) window->Attach(nullptr);
}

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
    const engine::TestWriter write = InfoWriter(this, state, window);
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
