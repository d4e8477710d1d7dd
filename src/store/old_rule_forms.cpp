/*
 * Rewrites rule values kept in older forms into the current ones. It finds the page that lists the
 * item 正文 and pads content flag lists to seven fields. It also turns old item=parameter and
 * parameter=value lines into a CR LF list of parameter names plus one <@name@> block per
 * parameter.
 */
#include "store/old_rule_forms.h"

#include <algorithm>
#include <vector>

#include "rules/blocks.h"
#include "rules/text.h"
#include "store/loaders.h"

namespace gw::store {

// Returns the trimmed name of the first page whose lines, each trimmed, include 正文; the result is
// empty when no page lists it.
std::string PageListingContent(const std::string& pagesitem) {
    std::vector<std::string> pages, items;
    rules::SplitBlocks(pagesitem, pages, items);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        for (const std::string& item : ColumnLines(items[i])) {
            if (rules::TrimBlanks(item) == "正文") return rules::TrimBlanks(pages[i]);
        }
    }
    return {};
}

// Fields are counted as commas plus one. "a,b,c,d" has four fields and gains three more to make
// seven; five or six fields gain the rest, and any other count comes back unchanged.
std::string ContentFlagsWithPaging(std::string value) {
    const auto fields = 1 + std::count(value.begin(), value.end(), ',');
    if (fields == 4) value += ",0, ,-1";
    if (fields == 5) value += ", ,-1";
    if (fields == 6) value += ",-1";
    return value;
}

std::string OldFormBlock(const std::string& key, const std::string& content) {
    return "<@" + key + "@>" + content + "<@/" + key + "@>";
}

std::optional<ConvertedPublishParams> ConvertOldPublishParams(const std::string& paralist, const std::string& para1,
                                                              const std::string& paralistvalue) {
    const std::string old = rules::TrimBlanks(paralistvalue);
    // A value that already holds a <[ reference is taken as current and is not converted, except
    // the exact kOldReplyOnly value.
    if (old.find("<[") != std::string::npos && old != kOldReplyOnly) return std::nullopt;
    ConvertedPublishParams params;
    for (const std::string& line : ColumnLines(rules::TrimBlanks(paralist))) {
        const std::size_t eq = line.find('=');
        // Lines without '=' or with an empty side are skipped; "t=subject" adds the name subject
        // and the block <@subject@><[t]><@/subject@>.
        if (eq == std::string::npos) continue;
        const std::string item = rules::TrimBlanks(line.substr(0, eq));
        const std::string parameter = rules::TrimBlanks(line.substr(eq + 1));
        if (item.empty() || parameter.empty()) continue;
        params.names += parameter + "\r\n";
        params.values += OldFormBlock(parameter, "<[" + item + "]>");
    }
    for (const std::string& line : ColumnLines(rules::TrimBlanks(para1))) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string parameter = rules::TrimBlanks(line.substr(0, eq));
        if (parameter.empty()) continue;
        params.names += parameter + "\r\n";
        // The text after '=' becomes the block content without trimming.
        params.values += OldFormBlock(parameter, line.substr(eq + 1));
    }
    return params;
}

void AddReplyParameter(ConvertedPublishParams& params, const std::string& replyfield) {
    params.names += kOldReplyParameter;
    // replyfield is trimmed inside the reference.
    params.values += OldFormBlock(kOldReplyParameter, "<[" + rules::TrimBlanks(replyfield) + "]>");
}

}  // namespace gw::store
