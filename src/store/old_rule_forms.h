#pragma once
// Pieces of the old rule forms (the pre-2.4 collection rule, the pre-2.4.5 publish parameters)
// that both the database upgrade and the import of old rule texts convert.
#include <optional>
#include <string>

namespace gw::store {

// The name of the first page whose block of pagesitem lists the content item as a line, or
// empty. (Matching "<@(.*?)@>[^/]*?正文[^/]*?<@/" instead would name a closing tag whenever the
// content item is not on the first page.)
std::string PageListingContent(const std::string& pagesitem);

// The content item's option list extended with the fields up to "paged", which is set: before
// 2.4 only the content item could be paged.
std::string ContentFlagsWithPaging(std::string value);

// "<@key@>content<@/key@>".
std::string OldFormBlock(const std::string& key, const std::string& content);

// A publish rule that holds only the reply parameter was not converted yet.
inline constexpr const char* kOldReplyOnly = "<@gwreply@><[gwreply]><@/gwreply@>";
// The parameter that carries the replies when replyfield named another item than the content.
inline constexpr const char* kOldReplyParameter = "gwreply";

// The new form of pre-2.4.5 publish parameters: paralist's lines "item=parameter" and para1's
// lines "parameter=value" become parameter names (one a line, for paralist) and one value
// template per parameter (for paralistvalue). Nothing when paralistvalue already holds the new
// form.
struct ConvertedPublishParams {
    std::string names;
    std::string values;
};
std::optional<ConvertedPublishParams> ConvertOldPublishParams(const std::string& paralist, const std::string& para1,
                                                              const std::string& paralistvalue);
// Adds the reply parameter of a replyfield that named another item than the content.
void AddReplyParameter(ConvertedPublishParams& params, const std::string& replyfield);

}  // namespace gw::store
