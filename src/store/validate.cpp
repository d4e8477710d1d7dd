/*
 * Checks whether a loaded plan and its collection, intermediate and publish rules can be used,
 * writing the reason into the record's message and returning a code. The collection check also
 * walks the rule's page levels through CheckPageLevels, and that walk's message replaces any
 * earlier one.
 */
#include "store/validate.h"

#include <string>
#include <vector>

#include "rules/blocks.h"
#include "rules/text.h"
#include "store/loaders.h"

namespace gw::store {

namespace {

using rules::TrimBlanks;

bool Blank(std::string_view text) { return TrimBlanks(text).empty(); }

// A block leads on to further pages when FindText, searching for the address tag, returns nonzero.
bool HasAddressTag(std::string_view text) { return rules::FindText("<%fileid%>", text, false) != 0; }

// Every collection page must either list data items or lead on to the next level, and the last
// one must list items. Walks from the last level up; empty when the pages pass.
std::string CheckPageLevels(const CollectionRule& rule) {
    const std::vector<std::string> pages = ColumnLines(rule.pagesname);
    // Levels are numbered from 1 and walked from the deepest, so the deepest failing level is the
    // one reported; an empty page list skips the loop and passes.
    for (std::size_t n = pages.size(); n >= 1; --n) {
        const std::string name = TrimBlanks(pages[n - 1]);
        if (name.empty()) return "检查采集页设置过程出现异常";
        const bool has_items = !Blank(rules::ExtractBlock(name, rule.pagesitem));
        const std::string url = rules::ExtractBlock(name, rule.pagesurl);
        // A level leads on when its page rule holds the address tag and its address block is blank
        // or holds the tag too.
        const bool links_on =
            HasAddressTag(rules::ExtractBlock(name, rule.pagesrule)) && (Blank(url) || HasAddressTag(url));
        const bool last = n == pages.size();
        const std::string level = std::to_string(n);
        // Example with two levels where the second lists items: level 2 passes either way, and
        // level 1 listing items but lacking the tag fails here as level 1.
        if (has_items && !links_on && !last) return "第" + level + "层采集页无下级页面规则";
        if (!has_items && !links_on) return "第" + level + "层采集页无下属数据项无下级页面规则";
        if (!has_items && links_on && last) return "第" + level + "层采集页无下属数据项";
    }
    return {};
}

}  // namespace

// Code 3 serves both a missing intermediate rule and a missing publish rule; an id of zero or
// below counts as unset.
int ValidatePlan(PlanRecord& plan) {
    const std::string& name = plan.name;
    if (!plan.found) {
        plan.message = "未找到选中的方案（" + name + "）！";
        return 1;
    }
    if (plan.rulecj <= 0) {
        plan.message = "方案（" + name + "）的“采集规则”未设置，请修改！";
        return 2;
    }
    if (plan.rulemg <= 0) {
        plan.message = "方案（" + name + "）的“中间规则”未设置，请修改！";
        return 3;
    }
    if (plan.rulepost <= 0) {
        plan.message = "方案（" + name + "）的“发布规则”未设置，请修改！";
        return 3;
    }
    return 0;
}

// The not-found and blank-field branches do not return, so the page walk runs in every case and
// its message and code 5 replace theirs.
int ValidateCollectRule(CollectionRule& rule, std::string_view plan_name) {
    int code = 0;
    const std::string& name = rule.name;
    if (!rule.found) {
        rule.message = "未找到方案 " + std::string(plan_name) + " 所选择的采集规则！";
        code = 1;
    } else if (Blank(rule.Urllist)) {
        rule.message = "采集规则（" + name + "）的“列表网址”未填，请修改！";
        code = 2;
    } else if (Blank(rule.RLlisttitle)) {
        rule.message = "采集规则（" + name + "）的“列表分析规则”未填，请修改！";
        code = 3;
    } else if (Blank(rule.pagesname)) {
        rule.message = "采集规则（" + name + "）的采集页面未设置，请修改！";
        code = 4;
    }
    const std::string pages = CheckPageLevels(rule);
    if (!pages.empty()) {
        rule.message = pages;
        code = 5;
    }
    return code;
}

int ValidateKeyRule(IntermediateRule& rule, std::string_view plan_name) {
    if (!rule.found) {
        rule.message = "未找到方案 " + std::string(plan_name) + " 所选择的中间规则！";
        return 1;
    }
    return 0;
}

int ValidatePostRule(PublishRule& rule, std::string_view plan_name) {
    const std::string& name = rule.name;
    if (!rule.found) {
        rule.message = "未找到方案 " + std::string(plan_name) + " 所选择的发布规则！";
        return 1;
    }
    // URLpost and ptitle are tested as stored, without trimming, unlike the collection fields.
    if (rule.URLpost.empty()) {
        rule.message = "发布规则（" + name + "）的“发布网址”未设置，请修改！";
        return 2;
    }
    if (rule.ptitle.empty()) {
        rule.message = "发布规则（" + name + "）的“标题参数名”未设置，请修改！";
        return 3;
    }
    if (rule.isreply && rule.URLreply.empty()) {
        rule.message = "发布规则（" + name + "）的“回复网址”未设置，请修改！";
        return 4;
    }
    return 0;
}

}  // namespace gw::store
