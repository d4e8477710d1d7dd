#pragma once
// Pieces of the pre-2.4 collection rule form that both the database upgrade and the import of
// old rule texts convert.
#include <string>

namespace gw::store {

// The name of the first page whose block of pagesitem lists the content item as a line, or
// empty. (Matching "<@(.*?)@>[^/]*?正文[^/]*?<@/" instead would name a closing tag whenever the
// content item is not on the first page.)
std::string PageListingContent(const std::string& pagesitem);

// The content item's option list extended with the fields up to "paged", which is set: before
// 2.4 only the content item could be paged.
std::string ContentFlagsWithPaging(std::string value);

}  // namespace gw::store
