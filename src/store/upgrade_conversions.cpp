// The conversions of stored rules into newer encodings. Each reads its rows first, then writes
// them back one by one inside one transaction; any error rolls the whole conversion back and
// fails the upgrade, so a version is never recorded over rules that were not converted.
#include "store/upgrade_steps.h"

#include "rules/blocks.h"
#include "rules/replace.h"
#include "rules/text.h"
#include "store/loaders.h"
#include "store/old_rule_forms.h"
#include "store/row.h"

#include <SQLiteCpp/Transaction.h>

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
std::optional<SQLite::Statement> OpenRows(Run& run, const std::string& sql, const char* message) {
    try {
        return run.db.Query(sql);
    } catch (const std::exception& e) {
        run.Progress(e.what());
        run.Message(message);
        return std::nullopt;
    }
}

// Runs convert inside one transaction; an error rolls it back.
template <typename Convert>
bool InTransaction(Run& run, const char* what, Convert&& convert) {
    try {
        SQLite::Transaction transaction(run.db.Database());
        convert();
        transaction.commit();
        return true;
    } catch (const std::exception& e) {
        run.Progress(std::string(what) + " rolled back: " + e.what());
        return false;
    }
}

struct OldPublishRule {
    std::int64_t id = 0;
    std::string paralist, paralistvalue, para1, replyfield;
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
    std::string pagesitem, subpageflag, userparaflag;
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
    std::string Urllist, Urlautolist, start, end, step;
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
    return InTransaction(run, "the conversion of publish rules", [&] {
        std::vector<OldPublishRule> rules;
        while (rows->executeStep()) {
            rules.push_back({ReadInt64(*rows, "id"), ReadText(*rows, "paralist"), ReadText(*rows, "paralistvalue"),
                             ReadText(*rows, "para1"), ReadText(*rows, "replyfield")});
        }
        rows.reset();
        for (const OldPublishRule& rule : rules) {
            ConvertPublishRule(run, rule);
            run.Pump();
        }
    });
}

bool ConvertCollectionRules(Run& run) {
    auto rows = OpenRows(run, "select * from rule_c", kVersion24Message);
    if (!rows) return false;
    return InTransaction(run, "the conversion of collection rules", [&] {
        std::vector<OldCollectionRule> rules;
        while (rows->executeStep()) {
            rules.push_back({ReadInt64(*rows, "id"), ReadText(*rows, "pagesitem"), ReadText(*rows, "subpageflag"),
                             ReadText(*rows, "userparaflag")});
        }
        rows.reset();
        for (const OldCollectionRule& rule : rules) {
            ConvertCollectionRule(run, rule);
            run.Pump();
        }
    });
}

bool ConvertAutomaticLists(Run& run) {
    auto rows = OpenRows(run, "select * from rule_c where autolist<>0", kAutomaticListsMessage);
    if (!rows) return false;
    return InTransaction(run, "the conversion of automatic lists", [&] {
        std::vector<AutomaticList> lists;
        while (rows->executeStep()) {
            lists.push_back({ReadInt64(*rows, "id"), ReadText(*rows, "Urllist"), ReadText(*rows, "Urlautolist"),
                             ReadText(*rows, "autoliststart"), ReadText(*rows, "autolistend"),
                             ReadText(*rows, "autostep")});
        }
        rows.reset();
        for (const AutomaticList& list : lists) {
            ConvertAutomaticList(run, list);
            run.Pump();
        }
    });
}

}  // namespace gw::store::upgrade
