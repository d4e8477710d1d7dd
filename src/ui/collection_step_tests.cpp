// The collection rule window's step tests: the engine's test routine with its lines in the info
// window and the window's messages running while it fetches and matches.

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
#include "ui/cleaning_group_editor.h"
#include "ui/collection_pages_editor.h"
#include "ui/collection_paging_tab.h"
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
    // Runs the queued window events while the engine works, so the windows keep repainting and
    // answering during a fetch.
    void Pump() override { QApplication::processEvents(); }
    // Shown with no parent widget, since the host is tied to no window.
    void ShowMessage(const std::string& text) override { ShowInformation(nullptr, QString::fromUtf8(text)); }
};

// The column's text, or an empty string when the value holds a number or any other alternative.
std::string StoredText(const store::FieldValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

// Writes into the info window while the test runs; nothing once the window was closed.
engine::TestWriter InfoWriter(QWidget* owner, engine::EngineState& state, QPointer<InfoWindow>& window) {
    // The lambda holds state and window by reference, so the writer may only be called while the
    // calling test's locals live. BusyFlag and the window are checked again after processEvents,
    // because either may change while events run; a destroyed window reads as null through the
    // QPointer.
    return [owner, &state, &window](const std::string& text, engine::TestColour colour) {
        if (!state.BusyFlag) return;
        window = ShowInfoWindow(owner);
        window->Attach(&state);
        QApplication::processEvents();
        if (window && state.BusyFlag) window->WriteTestLine(text, colour);
    };
}

}  // namespace

// Shows the test input dialog and returns its content with CRLF line ends, or nothing when
// cancelled. Both page modes get the address bar; page presets it with the rule's test address,
// page_no_default leaves it empty, and address mode puts that address into the content instead.
std::optional<std::string> CollectionRuleEditor::AskTestInput(const QString& prompt, engine::TestInputMode mode,
                                                              const store::CollectionRule& rule,
                                                              const store::Settings& settings) {
    TestHost host;
    // Each fetch builds its own state and context; a failed fetch returns nothing and leaves the
    // row alone, while a successful one posts the new test address at once, even if the dialog is
    // then cancelled.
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
    using Mode = engine::TestInputMode;
    const bool address_bar = mode == Mode::page || mode == Mode::page_no_default;
    TestInputWindow input(prompt, address_bar, fetch, this);
    const QString test_address = QString::fromStdString(rule.testurl);
    if (mode == Mode::page) input.SetAddress(test_address);
    if (mode == Mode::address) input.SetContent(test_address);
    if (input.exec() != QDialog::Accepted) return std::nullopt;
    return MemoToColumn(input.Content());
}

// Loads the settings, then the current item's rule; a load error or a thrown StoreError is shown
// as a warning and gives false, with the rule untouched when the settings fail.
bool CollectionRuleEditor::LoadTestRule(store::Settings& settings, store::CollectionRule& rule) {
    try {
        std::string error;
        if (!store::LoadSettings(Database(), settings, error)) {
            ShowWarning(this, QString::fromStdString(error));
            return false;
        }
        rule = store::LoadCollectRule(Database(), CurrentItemId(), settings);
    } catch (const store::StoreError& failure) {
        ShowWarning(this, QString::fromUtf8(failure.what()));
        return false;
    }
    return true;
}

// Tests the item as the tab shows it, saved or not. A refused item stops before the info window is
// closed; an item that needs a page stops silently on cancel and with a note on blank input.
void CollectionRuleEditor::RunItemTest() {
    const engine::ItemTest item = items_->ShownTest();
    if (const auto refusal = engine::ItemTestRefusal(item)) {
        ShowInformation(this, QString::fromStdString(*refusal));
        return;
    }
    CloseInfoWindow();
    store::Settings settings;
    store::CollectionRule rule;
    if (!LoadTestRule(settings, rule)) return;
    engine::EngineState state;
    // Set before the writer exists, since InfoWriter drops every line while BusyFlag is off.
    state.BusyFlag = true;
    QPointer<InfoWindow> window;
    const engine::TestWriter write = InfoWriter(this, state, window);
    const std::string groups = StoredText(Field("zhengliitem"));
    std::string page;
    if (engine::ItemTestNeedsPage(item)) {
        const QString name = QString::fromStdString(rules::TrimBlanks(item.name));
        const auto input = AskTestInput("请在内容栏输入“" + name + "”数据项所在网页的源代码", engine::TestInputMode::page,
                                        rule, settings);
        if (!input) return;
        if (rules::TrimBlanks(*input).empty()) {
            ShowInformation(this, "没有输入用于测试的网页源代码");
            return;
        }
        page = *input;
    }
    engine::RunItemTest(item, page, groups, settings.istrimrule, write);
    // The window must not keep a pointer to state, which dies when this method returns.
    if (window) window->Attach(nullptr);
}

// Needs a current item. The files step posts the row first and reads its input from the stored
// rule; the other steps collect it from the pages, paging and cleaning tabs' controls, unsaved
// edits included.
void CollectionRuleEditor::RunFieldTest(engine::FieldTestStep step) {
    if (CurrentItemId() == 0) return;
    const bool files = step == engine::FieldTestStep::files;
    if (files && !PostRow()) return;
    CloseInfoWindow();
    store::Settings settings;
    store::CollectionRule rule;
    if (!LoadTestRule(settings, rule)) return;
    engine::FieldTestInput input;
    if (files) {
        input = engine::StoredFieldTestInput(rule, "", "");
    } else {
        pages_->FillTest(input);
        paging_->FillTest(input);
        groups_->FillTest(input);
    }

    engine::EngineState state;
    state.BusyFlag = true;
    QPointer<InfoWindow> window;
    engine::TestIo io;
    io.write = InfoWriter(this, state, window);
    io.refuse = [this](const std::string& message) { ShowInformation(this, QString::fromStdString(message)); };
    // Lets the engine prompt for test input mid-run, with the rule and settings loaded above.
    io.ask = [&](const std::string& prompt, engine::TestInputMode mode) {
        return AskTestInput(QString::fromStdString(prompt), mode, rule, settings);
    };
    engine::RunFieldTest(step, input, settings.istrimrule, io);
    if (window) window->Attach(nullptr);
    state.BusyFlag = false;
    // After a cleaning test of a named group, the search cell of its first empty row takes the
    // focus; a blank or spaces-only name skips this.
    if (step != engine::FieldTestStep::cleaning || rules::TrimBlanks(input.group_name).empty()) return;
    if (const auto row = engine::FirstEmptyCleaningRow(input.group_rows)) groups_->FocusSearchCell(int(*row));
}

// Needs a current item and a successful post, so the stored rule matches the form; a rule whose
// found is false ends the test silently.
void CollectionRuleEditor::RunListTest(engine::ListTestStep step) {
    if (CurrentItemId() == 0 || !PostRow()) return;
    CloseInfoWindow();
    store::Settings settings;
    store::CollectionRule rule;
    if (!LoadTestRule(settings, rule)) return;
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
    // An empty address, or one from a run that ended with StopFlag set, is not kept; any other
    // becomes the rule's test address.
    if (address.empty() || state.StopFlag) return;
    SetField("testurl", address);
    PostRow();
}

}  // namespace gw::ui
