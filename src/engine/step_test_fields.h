#pragma once
// The step tests of the collection rule's page, paging, logic paging, cleaning group and file
// address fields. Each takes the fields as the window shows them (or as stored, for gwtool),
// asks for its input through the front end and writes the same coloured lines as the list tests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/step_test.h"
#include "rules/cleaning.h"
#include "store/records.h"

namespace gw::engine {

// How a test asks for its input; the test input window shows it accordingly.
enum class TestInputMode {
    data = 0,             // the content box only
    page = 1,             // the address bar holding the test address, and the content box
    address = 2,          // the content box only, holding the test address
    page_no_default = 3,  // the address bar, empty, and the content box
};

// The front end of a test: its lines, the message box that ends it before or between steps,
// and its input (nothing when the user cancelled).
struct TestIo {
    TestWriter write;
    std::function<void(const std::string& message)> refuse;
    std::function<std::optional<std::string>(const std::string& prompt, TestInputMode mode)> ask;
};

enum class FieldTestStep {
    page_rule,         // the collection page's address rule
    page_address,      // the collection page's address composition
    paging_region,     // collection paging: the region
    paging_links,      // collection paging: the links
    paging_addresses,  // collection paging: the address composition
    address_split,     // logic paging: the decomposition of the page address
    logic_paging,      // logic paging: the addresses
    cleaning,          // a cleaning group
    files,             // the file addresses the download finds
};

// The fields a field test reads.
struct FieldTestInput {
    // The page editor.
    std::string page_name;
    std::string page_rule;     // pagesrule's block
    std::string page_compose;  // pagesurl's block
    // Collection paging.
    std::string paging_page;  // spfrompage
    std::string RLpage;
    std::string RLpageurl;
    std::string URLpage;
    // Logic paging.
    std::string logic_page;  // spfrompage
    std::string subpageRL2;
    std::string subpagestart;
    std::string subpageend;
    std::string subpagestep;
    std::string subpageurl2;
    // The cleaning group editor.
    std::string group_name;
    std::vector<rules::CleaningRule> group_rows;
    // The download tab, in the stored form the download stage reads.
    std::string filedownsign;
    std::string filetype;
    std::string filedownurl;
};

// The stored fields of a rule; page_name and group_name choose the page and the group.
FieldTestInput StoredFieldTestInput(const store::CollectionRule& rule, const std::string& page_name,
                                    const std::string& group_name);

// The index of the first cleaning row without a search text, which refuses the cleaning test.
std::optional<std::size_t> FirstEmptyCleaningRow(const std::vector<rules::CleaningRule>& rows);

// Runs the test of the step and the steps it depends on.
void RunFieldTest(FieldTestStep step, const FieldTestInput& input, bool trim_rules, const TestIo& io);

}  // namespace gw::engine
