#pragma once
// HTML to UBB (BBCode) for forums that take posts in UBB: the elements it knows become UBB codes,
// all other markup is dropped.
#include <string>
#include <string_view>

#include "rules/types.h"

namespace gw::rules {

// The whole conversion. A text of 2 characters or less, or without "<", is returned as it is.
std::string HtmlToUbb(std::string_view text, const MatchHooks& hooks = {});

// How WalkTags turns one element into UBB.
enum class UbbConverter {
    simple,  // [code]inner[/code]; nothing for blank inner text
    link,    // [url=href] or [email=address]; a javascript: link keeps only its text
    font,    // face, size and color attributes, then the style codes
    block,   // div, p, span: style codes and align; a line break after an unaligned div or p
};

// Every element of the tag (start tag to its matching end tag, nesting counted) replaced by the
// converter's output; code names the UBB code of the simple converter.
std::string WalkTags(std::string_view tag, std::string_view text, UbbConverter converter,
                     std::string_view code = {}, const MatchHooks& hooks = {});

// The value of an attribute in a start tag's option text: quoted, up to its closing quote;
// unquoted, up to the next blank or ">". Empty when the attribute is absent.
std::string OptionValue(std::string_view attribute, std::string_view options, const MatchHooks& hooks = {});

// Codes for the style attribute's text-align, float, color, font-family, font-size, bold,
// italic and underline: appended to prefix, their closers put in front of suffix.
void ParseStyle(std::string_view options, std::string& prefix, std::string& suffix, const MatchHooks& hooks = {});

// [table=width,colour], [table=width] or [table] from a table's attributes.
std::string TableCode(std::string_view attributes, const MatchHooks& hooks = {});
// [td=colspan,rowspan,width], [td=colspan,rowspan] or [td] from a cell's attributes.
std::string CellCode(std::string_view attributes, const MatchHooks& hooks = {});
// [img=w,h]src[/img] or [img]src[/img] from a whole img tag; nothing without a src.
std::string ImageCode(std::string_view tag, const MatchHooks& hooks = {});

}  // namespace gw::rules
