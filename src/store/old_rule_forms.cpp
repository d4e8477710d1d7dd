#include "store/old_rule_forms.h"

#include <algorithm>
#include <vector>

#include "rules/blocks.h"
#include "rules/text.h"
#include "store/loaders.h"

namespace gw::store {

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

std::string ContentFlagsWithPaging(std::string value) {
    const auto fields = 1 + std::count(value.begin(), value.end(), ',');
    if (fields == 4) value += ",0, ,-1";
    if (fields == 5) value += ", ,-1";
    if (fields == 6) value += ",-1";
    return value;
}

}  // namespace gw::store
