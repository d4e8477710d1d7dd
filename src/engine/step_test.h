#pragma once
// The step tests of a collection rule: one rule field and the fields it depends on run on a
// list page or on given page text, every intermediate result written as coloured lines. The
// rule window's info window and gwtool test show the same lines from this one routine.
#include <functional>
#include <optional>
#include <string>

#include "engine/step_context.h"
#include "store/records.h"

namespace gw::engine {

// The colours of the info window's lines.
enum class TestColour { black, blue, green, red, purple, teal, maroon };

// Receives each line of a test (the text may hold line breaks) with its colour.
using TestWriter = std::function<void(const std::string& text, TestColour colour)>;

// The closing separator and the one between list entries.
extern const std::string kTestClosingLine;  // 88 "=" and CR LF
extern const std::string kTestEntryLine;    // 88 "-"

// The list tests, each running the steps up to its own: the list region, the list analysis and
// the article address composition.
enum class ListTestStep { region, entries, addresses };

// Runs a list test. The list page is fetched from the rule's first list address (expanded, the
// stored list untouched) unless page_text is given, which then stands for the fetched page.
// Returns the test address: the first article address found, or empty.
std::string RunListTest(StepContext& ctx, const store::CollectionRule& rule, ListTestStep step,
                        const std::optional<std::string>& page_text, const TestWriter& write);

// The data item test with the item as the editor shows it.
struct ItemTest {
    std::string name;
    std::string rule;
    bool many = false;    // "匹配多条"
    bool trim = false;    // "去首尾空白"
    bool decode = false;  // "字符解码"
    std::string group;    // the cleaning group's name, empty when none
};

// The text of the message box that ends a test before it runs, or nothing.
std::optional<std::string> ItemTestRefusal(const ItemTest& item);
// Whether the rule has no <%content%>: the test then only writes that warning (see RunItemTest).
bool ItemTestNeedsPage(const ItemTest& item);
// Runs the data item test on the page source; groups is the rule's stored zhengliitem.
void RunItemTest(const ItemTest& item, const std::string& page, const std::string& groups, bool trim_rules,
                 const TestWriter& write);

}  // namespace gw::engine
