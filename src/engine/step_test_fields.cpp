/*
 * Runs the field tests of a collection rule, each on page source, an address or data the user is
 * asked for, writing results through io. RunFieldTest builds one FieldTest and calls the step's
 * method; later steps call earlier ones first (PageAddress calls PageRule, PagingAddresses calls
 * PagingLinks, which calls PagingRegion, and LogicPaging calls AddressSplit), so one test can ask
 * for input and write several results. Each method stops at the first refusal, red error line,
 * cancelled or blank input, or empty result from its predecessor. StoredFieldTestInput fills the
 * input from a stored rule.
 */
#include "engine/step_test_fields.h"

#include <charconv>

#include "engine/attachments.h"
#include "engine/item_cleaning.h"
#include "rules/auto_list.h"
#include "rules/blocks.h"
#include "rules/match.h"
#include "rules/pattern.h"
#include "rules/replace.h"
#include "rules/template.h"
#include "rules/text.h"

namespace gw::engine {
namespace {

// Shared by every step that asks for page source and gets only blanks.
constexpr const char* kNoPageText = "没有输入用于测试的网页源代码";
constexpr const char* kNoData = "无数据";

bool HasTag(std::string_view text, std::string_view tag) { return rules::FindText(tag, text, false) != 0; }

// Rule text is trimmed only when trim_rules is set.
std::string Trimmed(const std::string& text, bool trim) { return trim ? rules::TrimBlanks(text) : text; }

// A rule whose only capture is <%fileid%>.
std::string FileidPattern(const std::string& rule) {
    // The rule text becomes a pattern, wildcards included, and <%fileid%> a lazy group that
    // captures the shortest text between its neighbours.
    const std::string pattern = rules::WildcardToPattern(rules::RuleTextToPattern(rule));
    return rules::ReplaceAllTextNoCase(pattern, "<%fileid%>", "([\\s\\S]*?)");
}

// Accepts an optional leading minus and digits only, within std::int64_t: "10" and "-3" pass,
// while "", "+3", "10a" and a 20-digit number fail.
bool WholeNumber(const std::string& text) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Only one trailing CR LF goes: "a\r\nb\r\n" becomes "a\r\nb".
std::string WithoutLastLineBreak(std::string text) {
    if (text.ends_with("\r\n")) text.resize(text.size() - 2);
    return text;
}

// One test's run over one input. It holds references to the input and io, so it lives only inside
// RunFieldTest, and every step's warning goes through io in purple.
class FieldTest {
public:
    // The hooks carry no pump, so matches here do not call back to the front end.
    FieldTest(const FieldTestInput& input, bool trim_rules, const TestIo& io)
        : in_(input), trim_(trim_rules), io_(io),
          hooks_{{}, [&io](const std::string& why) { io.write(">>警告：" + why, TestColour::purple); }} {}

    // Each returns the result the next step goes on with, nothing when the test ended.
    std::optional<rules::CaptureMatches> PageRule();
    void PageAddress();
    std::optional<std::string> PagingRegion();
    std::optional<std::string> PagingLinks();
    void PagingAddresses();
    std::optional<std::string> AddressSplit();
    void LogicPaging();
    void Cleaning();
    void Files();

private:
    // A heading, the value (or "无数据") and the closing separator.
    void Result(const std::string& heading, const std::string& value) {
        io_.write(heading, TestColour::blue);
        io_.write(value.empty() ? kNoData : value, TestColour::black);
        io_.write(kTestClosingLine, TestColour::green);
    }
    // The input, or nothing when it was cancelled or blank (blank refused with the message).
    std::optional<std::string> Ask(const std::string& prompt, TestInputMode mode, const char* blank_message) {
        // Cancelling ends the test silently; only blank input gets the message.
        std::optional<std::string> text = io_.ask(prompt, mode);
        if (!text) return std::nullopt;
        if (rules::TrimBlanks(*text).empty()) {
            io_.refuse(blank_message);
            return std::nullopt;
        }
        return text;
    }
    void Error(const std::string& text) { io_.write(text, TestColour::red); }

    const FieldTestInput& in_;
    bool trim_;
    const TestIo& io_;
    rules::MatchHooks hooks_;
};

// Checks run in order (name, rule, tag) before any input is asked for: missing fields are refused
// through a message, an invalid rule is written as a red error. Only the first match's captures
// are shown, each as its name and text, but all matches are returned, even when there are none.
std::optional<rules::CaptureMatches> FieldTest::PageRule() {
    const std::string name = rules::TrimBlanks(in_.page_name);
    if (name.empty()) {
        io_.refuse("请选择需要测试的页面");
        return std::nullopt;
    }
    if (rules::TrimBlanks(in_.page_rule).empty()) {
        io_.refuse("“" + name + "”无下级页面网址规则");
        return std::nullopt;
    }
    if (!HasTag(in_.page_rule, "<%fileid%>")) {
        Error(">>错误：“" + name + "”的下级页面网址规则无页面地址标记，规则无效");
        return std::nullopt;
    }
    const std::string rule = Trimmed(in_.page_rule, trim_);
    const auto page = Ask("请在下栏粘贴“" + name + "”的网页源代码", TestInputMode::page_no_default, kNoPageText);
    if (!page) return std::nullopt;
    rules::CaptureMatches matches = rules::MatchRule(rule, *page, false, hooks_);
    io_.write(">>“" + name + "”的下级页面网址分析结果", TestColour::blue);
    if (matches.empty()) {
        io_.write(kNoData, TestColour::black);
    } else {
        for (const rules::NamedCapture& capture : matches.front()) {
            io_.write(capture.name + "：", TestColour::teal);
            io_.write(capture.text + "\r\n", TestColour::black);
        }
    }
    io_.write(kTestClosingLine, TestColour::green);
    return matches;
}

void FieldTest::PageAddress() {
    const std::string name = rules::TrimBlanks(in_.page_name);
    // Without a page there is no composition to speak of: the page's own refusal comes first.
    if (name.empty()) {
        io_.refuse("请选择需要测试的页面");
        return;
    }
    // The compose rule, always trimmed, is checked before PageRule asks for the page, so a missing
    // compose rule is refused without input.
    const std::string compose = rules::TrimBlanks(in_.page_compose);
    if (compose.empty()) {
        io_.refuse("“" + name + "”无下级页面网址合成规则");
        return;
    }
    if (!HasTag(compose, "<%fileid%>")) {
        Error(">>错误：“" + name + "”的下级页面网址合成规则无页面地址标记，规则无效");
        return;
    }
    const auto matches = PageRule();
    // A cancelled input or no match ends here; PageRule has already written kNoData for the
    // latter.
    if (!matches || matches->empty()) return;
    std::string address = compose;
    // Each capture of the first match fills its tag, case ignored: "/p/<%fileid%>-<%x%>" with
    // fileid "5" and x "y" gives "/p/5-y"; tags with no capture stay as written.
    for (const rules::NamedCapture& capture : matches->front())
        address = rules::ReplaceAllTextNoCase(address, "<%" + capture.name + "%>", capture.text);
    Result(">>“" + name + "”的下级页面网址合成结果：", address);
}

std::optional<std::string> FieldTest::PagingRegion() {
    const std::string page = rules::TrimBlanks(in_.paging_page);
    if (page.empty()) {
        io_.refuse("未选择所属采集页");
        return std::nullopt;
    }
    if (rules::TrimBlanks(in_.RLpage).empty()) {
        io_.refuse("未填写分页区域规则");
        return std::nullopt;
    }
    if (!HasTag(in_.RLpage, "<%content%>")) {
        Error(">>错误：分页区域规则无区域标记，规则无效");
        return std::nullopt;
    }
    const std::string rule = Trimmed(in_.RLpage, trim_);
    const auto text = Ask("请在下栏输入网页" + page + "的源代码", TestInputMode::page, kNoPageText);
    if (!text) return std::nullopt;
    // Only the first capture counts; an empty region is still shown and returned, and PagingLinks
    // stops on it.
    std::string region = rules::RegexFirstCapture(rules::RegionRuleToPattern(rule), *text, true, hooks_);
    Result(">>分页区域（<%content%>）：", region);
    return region;
}

std::optional<std::string> FieldTest::PagingLinks() {
    const auto region = PagingRegion();
    // A blank region stops here, before the link rule is checked, so that rule's refusal is not
    // reached then.
    if (!region || rules::TrimBlanks(*region).empty()) return std::nullopt;
    if (rules::TrimBlanks(in_.RLpageurl).empty()) {
        io_.refuse("未填写分页链接规则");
        return std::nullopt;
    }
    if (!HasTag(in_.RLpageurl, "<%fileid%>")) {
        Error(">>错误：分页链接规则无分页地址标记，规则无效");
        return std::nullopt;
    }
    const std::string rule = Trimmed(in_.RLpageurl, trim_);
    // Every <%fileid%> capture in the region, one per line.
    std::string links = rules::RegexJoinCaptures(FileidPattern(rule), *region, "\r\n", true, hooks_);
    Result(">>分页地址（<%fileid%>）：", links);
    return links;
}

void FieldTest::PagingAddresses() {
    const auto links = PagingLinks();
    if (!links || links->empty()) return;
    const std::string compose = rules::TrimBlanks(in_.URLpage);
    if (compose.empty()) {
        io_.refuse("未填写分页网址合成规则");
        return;
    }
    if (!HasTag(compose, "<%fileid%>")) {
        Error(">>错误：分页网址合成规则无分页地址标记，规则无效");
        return;
    }
    std::string addresses;
    std::vector<std::string> lines;
    // Each link fills the compose rule on its own line, unresolved: links "2" and "3" with
    // "list_<%fileid%>.html" give "list_2.html" and "list_3.html".
    rules::SplitByText(*links, "\r\n", lines);
    for (const std::string& link : lines)
        addresses += (addresses.empty() ? "" : "\r\n") + rules::ReplaceAllTextNoCase(compose, "<%fileid%>", link);
    Result(">>分页网址合成结果：", addresses);
}

std::optional<std::string> FieldTest::AddressSplit() {
    const std::string page = rules::TrimBlanks(in_.logic_page);
    if (page.empty()) {
        io_.refuse("未选择所属采集页");
        return std::nullopt;
    }
    // This rule is trimmed whatever trim_rules says.
    const std::string rule = rules::TrimBlanks(in_.subpageRL2);
    if (rule.empty()) {
        io_.refuse("未填写网址分解规则");
        return std::nullopt;
    }
    if (!HasTag(rule, "<%fileid%>")) {
        Error(">>错误：网址分解规则无分页地址标记，规则无效");
        return std::nullopt;
    }
    const auto address = Ask("请在下栏输入网页" + page + "的网址", TestInputMode::address, "没有输入用于测试的网址");
    if (!address) return std::nullopt;
    // Only the first capture from the given address becomes the split value.
    std::string value = rules::RegexFirstCapture(FileidPattern(rule), *address, true, hooks_);
    Result(">>网址分解分页地址（<%fileid%>）：", value);
    return value;
}

void FieldTest::LogicPaging() {
    const auto value = AddressSplit();
    if (!value || value->empty()) return;
    const std::string start = rules::TrimBlanks(in_.subpagestart);
    const std::string end = rules::TrimBlanks(in_.subpageend);
    const std::string step = rules::TrimBlanks(in_.subpagestep);
    // The three numbers are checked in this order and the first blank or non-numeric one is
    // refused; the references point at the locals above, which outlive the loop.
    const std::pair<const std::string&, const char*> numbers[] = {{start, "分页增量起始编号"},
                                                                   {end, "分页增量结束编号"},
                                                                   {step, "分页增量步长"}};
    for (const auto& [number, label] : numbers) {
        if (number.empty()) {
            io_.refuse(std::string("未填写") + label);
            return;
        }
        if (!WholeNumber(number)) {
            io_.refuse(std::string(label) + "必须为数字");
            return;
        }
    }
    const std::string compose = rules::TrimBlanks(in_.subpageurl2);
    if (compose.empty()) {
        io_.refuse("未填写分页网址合成规则");
        return;
    }
    if (!HasTag(compose, "<%fileid%>")) {
        Error(">>错误：分页网址合成规则无分页地址标记，规则无效");
        return;
    }
    // The step tag carries noloop, the start, end and step, then the start again: start 1, end 10,
    // step 2 give "noloop,1,10,2,1".
    const std::string tag =
        rules::MakeTag("noloop," + start + "," + end + "," + step + "," + start, rules::TagKind::step);
    // <%fileid%> is filled before <%step%>, case ignored for both.
    const std::string url_template =
        rules::ReplaceAllTextNoCase(rules::ReplaceAllTextNoCase(compose, "<%fileid%>", *value), "<%step%>", tag);
    // The generated list loses its last line break before it is shown.
    Result(">>分页网址合成结果部分预览：", WithoutLastLineBreak(rules::GenerateAutoList(url_template, 100)));
}

void FieldTest::Cleaning() {
    const std::string name = rules::TrimBlanks(in_.group_name);
    if (name.empty()) {
        io_.refuse("请选择整理组");
        return;
    }
    // Rows are numbered from 1 in the message: an empty find text at row index 2 is reported as
    // row 3.
    if (const auto row = FirstEmptyCleaningRow(in_.group_rows)) {
        io_.refuse("原文代码不能为空，请修改第" + std::to_string(*row + 1) + "条替换规则");
        return;
    }
    const auto data = Ask("请在下栏粘贴需要进行整理的测试数据", TestInputMode::data, "没有输入用于测试的数据");
    if (!data) return;
    std::string value = *data;
    // Rows apply in order to the running value. A find text without "<%eq!=" is a replace rule,
    // with random tags expanded in the find text; one containing it is a not-equal rule, with
    // random tags expanded in the replacement.
    for (const rules::CleaningRule& row : in_.group_rows) {
        if (row.find.find("<%eq!=") == std::string::npos) {
            value = rules::ApplyReplaceRule(value, rules::ExpandRandomTags(row.find, rules::ProcessRandom(), hooks_),
                                            row.replacement, rules::ProcessRandom(), hooks_);
        } else {
            value = rules::ApplyNotEqualRule(value, row.find,
                                             rules::ExpandRandomTags(row.replacement, rules::ProcessRandom(), hooks_));
        }
        // After each row every leftover <%...%> tag is removed, each matched lazily: "<%a%>x<%b%>"
        // keeps only "x".
        value = rules::RegexReplace(value, "<%[\\s\\S]*?%>", "", false, true, hooks_);
    }
    io_.write(">>“" + name + "”整理结果：", TestColour::blue);
    io_.write(value, TestColour::black);
    io_.write(kTestClosingLine, TestColour::green);
}

void FieldTest::Files() {
    if (rules::TrimBlanks(in_.filedownsign).empty()) {
        io_.refuse("未填写文件网址HTML属性名");
        return;
    }
    const auto page = Ask("请在内容栏输入含有下载文件的网页源代码", TestInputMode::page, kNoPageText);
    if (!page) return;
    std::string shown;
    // Found addresses are shown one per line, in the order returned.
    for (const FoundFile& file : FindFileAddresses(in_.filedownsign, in_.filetype, in_.filedownurl, *page, hooks_))
        shown += (shown.empty() ? "" : "\r\n") + file.address;
    Result(">>文件网址：", shown);
}

}  // namespace

// The page rule and compose rule are the page_name blocks of the stored page fields; both paging
// tests read spfrompage as their page. A step of 0 or less becomes empty, which LogicPaging
// refuses as unfilled.
FieldTestInput StoredFieldTestInput(const store::CollectionRule& rule, const std::string& page_name,
                                    const std::string& group_name) {
    FieldTestInput input;
    input.page_name = page_name;
    input.page_rule = rules::ExtractBlock(page_name, rule.pagesrule);
    input.page_compose = rules::ExtractBlock(page_name, rule.pagesurl);
    input.paging_page = input.logic_page = rule.spfrompage;
    input.RLpage = rule.RLpage;
    input.RLpageurl = rule.RLpageurl;
    input.URLpage = rule.URLpage;
    input.subpageRL2 = rule.subpageRL2;
    input.subpagestart = rule.subpagestart;
    input.subpageend = rule.subpageend;
    input.subpagestep = rule.subpagestep > 0 ? std::to_string(rule.subpagestep) : std::string();
    input.subpageurl2 = rule.subpageurl2;
    input.group_name = group_name;
    input.group_rows = CleaningGroupRules(rule.zhengliitem, group_name);
    input.filedownsign = rule.filedownsign;
    input.filetype = rule.filetype;
    input.filedownurl = rule.filedownurl;
    return input;
}

// Only an exactly empty find text counts, so a find text of blanks passes; the index is from 0.
std::optional<std::size_t> FirstEmptyCleaningRow(const std::vector<rules::CleaningRule>& rows) {
    for (std::size_t n = 0; n < rows.size(); ++n)
        if (rows[n].find.empty()) return n;
    return std::nullopt;
}

// Step results are dropped here: everything the test shows goes out through io.
void RunFieldTest(FieldTestStep step, const FieldTestInput& input, bool trim_rules, const TestIo& io) {
    FieldTest test(input, trim_rules, io);
    switch (step) {
        case FieldTestStep::page_rule: test.PageRule(); break;
        case FieldTestStep::page_address: test.PageAddress(); break;
        case FieldTestStep::paging_region: test.PagingRegion(); break;
        case FieldTestStep::paging_links: test.PagingLinks(); break;
        case FieldTestStep::paging_addresses: test.PagingAddresses(); break;
        case FieldTestStep::address_split: test.AddressSplit(); break;
        case FieldTestStep::logic_paging: test.LogicPaging(); break;
        case FieldTestStep::cleaning: test.Cleaning(); break;
        case FieldTestStep::files: test.Files(); break;
    }
}

}  // namespace gw::engine
