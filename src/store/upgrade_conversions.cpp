// The conversions of stored rules into newer encodings. Each reads its rows first, then writes
// them back one by one inside one transaction; any error rolls the whole conversion back. A
// rule of 2.4.5 that cannot be converted stays in its old form and the upgrade goes on (the
// log names the row), since failing would fail every later start the same way; the automatic
// lists of 2.4.19 fail the upgrade.
#include "store/upgrade_steps.h"

#include "rules/blocks.h"
#include "rules/replace.h"
#include "rules/text.h"
#include "store/loaders.h"
#include "store/old_rule_forms.h"
#include "store/row.h"
#include "store/transaction.h"


#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace gw::store::upgrade {
namespace {

using rules::TrimBlanks;

constexpr const char* kVersion24Message = "2.4版数据升级失败，请重试!";
constexpr const char* kAutomaticListsMessage = "2.4.19版数据升级失败，请重试!";
constexpr const char* kContentItem = "正文";

rules::MatchHooks Warnings(const Run& run) {
    rules::MatchHooks hooks;
    hooks.warn = [&run](const std::string& text) { run.Progress("warning: " + text); };
    return hooks;
}

// Opens the conversion's query; nothing (after the message) when it cannot be opened.
std::optional<Rows> OpenRows(Run& run, const std::string& sql, const char* message) {
    try {
        return run.db.Query(sql);
    } catch (const std::exception& e) {
        run.Progress(e.what());
        run.Message(message);
        return std::nullopt;
    }
}

enum class OnError { go_on, fail };

// Runs convert inside one transaction; an error rolls it back. convert keeps `row` at the row
// it works on, so the log can name the row the conversion stopped at.
template <typename Convert>
bool InTransaction(Run& run, const char* what, const char* table, OnError on_error, Convert&& convert) {
    std::string row;
    try {
        Transaction transaction(run.db);
        convert(row);
        transaction.Commit();
        return true;
    } catch (const std::exception& e) {
        std::string line = std::string(what) + " rolled back";
        if (!row.empty()) line += std::string(" at ") + table + " " + row;
        line += std::string(": ") + e.what();
        if (on_error == OnError::go_on) line += std::string("; every row of ") + table + " keeps its old form";
        run.Progress(line);
        return on_error == OnError::go_on;
    }
}

std::string RowName(std::int64_t id, const std::string& name) { return "id " + std::to_string(id) + " (" + name + ")"; }

struct OldPublishRule {
    std::int64_t id = 0;
    std::string name, paralist, paralistvalue, para1, replyfield;
};

// Before 2.4.5 paralist held lines "item=parameter" and para1 lines "parameter=value"; now
// paralist names the parameters and paralistvalue holds one value template per parameter.
void ConvertPublishRule(Run& run, const OldPublishRule& rule) {
    std::optional<ConvertedPublishParams> params =
        ConvertOldPublishParams(rule.paralist, rule.para1, rule.paralistvalue);
    if (!params) return;
    std::string replyfield;
    if (rule.replyfield != kContentItem && TrimBlanks(rule.paralistvalue) != kOldReplyOnly && !rule.replyfield.empty()) {
        AddReplyParameter(*params, rule.replyfield);
        replyfield = kOldReplyParameter;
    }
    run.db.Execute("update rule_post set paralist=?, paralistvalue=?, replyfield=? where id=?", TrimBlanks(params->names),
                   params->values, replyfield, rule.id);
}

struct OldCollectionRule {
    std::int64_t id = 0;
    std::string name, pagesitem, subpageflag, userparaflag;
};


// Before 2.4 only the content item could be paged, on the page that lists it: that page becomes
// spfrompage, and the content item's options gain the fields up to "paged", which is set.
void ConvertCollectionRule(Run& run, const OldCollectionRule& rule) {
    const rules::MatchHooks warnings = Warnings(run);
    const std::string page = PageListingContent(rule.pagesitem);
    std::string flags;
    if (rule.subpageflag != "0") {
        const std::string value = ContentFlagsWithPaging(rules::ExtractBlock(kContentItem, rule.userparaflag));
        flags = rules::RegexReplace(rule.userparaflag, "<@正文@>[\\s\\S]*?<@/正文@>", OldFormBlock(kContentItem, value), false,
                                    true, warnings);
    }
    if (!page.empty()) run.db.Execute("update rule_c set spfrompage=? where id=?", page, rule.id);
    if (!flags.empty()) run.db.Execute("update rule_c set userparaflag=? where id=?", flags, rule.id);
}

struct AutomaticList {
    std::int64_t id = 0;
    std::string name, Urllist, Urlautolist, start, end, step;
};

// An automatic list of before 2.4.19 becomes a line of Urllist with a step tag.
void ConvertAutomaticList(Run& run, const AutomaticList& list) {
    const std::string tag = "<%s=noloop," + list.start + "," + list.end + "," + list.step + "," + list.start + "%>";
    const std::string url = rules::ReplaceAllTextNoCase(TrimBlanks(list.Urlautolist), "<%listid%>", tag);
    run.db.Execute("update rule_c set Urllist=? where id=?", TrimBlanks(list.Urllist) + "\r\n" + url, list.id);
}

}  // namespace

bool ConvertPublishRules(Run& run) {
    auto rows = OpenRows(run, "select * from rule_post", kVersion24Message);
    if (!rows) return false;
    return InTransaction(run, "the conversion of publish rules", "rule_post", OnError::go_on, [&](std::string& row) {
        std::vector<OldPublishRule> rules;
        while (rows->Next()) {
            rules.push_back({ReadInt64(*rows, "id"), ReadText(*rows, "name"), ReadText(*rows, "paralist"), ReadText(*rows, "paralistvalue"),
                             ReadText(*rows, "para1"), ReadText(*rows, "replyfield")});
        }
        rows.reset();
        for (const OldPublishRule& rule : rules) {
            row = RowName(rule.id, rule.name);
            ConvertPublishRule(run, rule);
            run.Pump();
        }
    });
}

bool ConvertCollectionRules(Run& run) {
    auto rows = OpenRows(run, "select * from rule_c", kVersion24Message);
    if (!rows) return false;
    return InTransaction(run, "the conversion of collection rules", "rule_c", OnError::go_on, [&](std::string& row) {
        std::vector<OldCollectionRule> rules;
        while (rows->Next()) {
            rules.push_back({ReadInt64(*rows, "id"), ReadText(*rows, "name"), ReadText(*rows, "pagesitem"), ReadText(*rows, "subpageflag"),
                             ReadText(*rows, "userparaflag")});
        }
        rows.reset();
        for (const OldCollectionRule& rule : rules) {
            row = RowName(rule.id, rule.name);
            ConvertCollectionRule(run, rule);
            run.Pump();
        }
    });
}

bool ConvertAutomaticLists(Run& run) {
    auto rows = OpenRows(run, "select * from rule_c where autolist<>0", kAutomaticListsMessage);
    if (!rows) return false;
    return InTransaction(run, "the conversion of automatic lists", "rule_c", OnError::fail, [&](std::string& row) {
        std::vector<AutomaticList> lists;
        while (rows->Next()) {
            lists.push_back({ReadInt64(*rows, "id"), ReadText(*rows, "name"), ReadText(*rows, "Urllist"), ReadText(*rows, "Urlautolist"),
                             ReadText(*rows, "autoliststart"), ReadText(*rows, "autolistend"),
                             ReadText(*rows, "autostep")});
        }
        rows.reset();
        for (const AutomaticList& list : lists) {
            row = RowName(list.id, list.name);
            ConvertAutomaticList(run, list);
            run.Pump();
        }
    });
}

}  // namespace gw::store::upgrade
