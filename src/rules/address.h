#pragma once
// Turning the raw addresses that rules cut out of pages into absolute request addresses.
//
// Local files: an address the user typed may be a local path (/x/y, file:///x/y, and the
// drive forms F:\x, F:/x, file://localhost/F:/x of rules written on Windows). A link found in
// a remote page is never read as a local file: it resolves against the page's site, and a
// local form it names is left unresolved and is not fetchable (IsFetchableFromPage).
#include <string>
#include <string_view>

#include "rules/types.h"

namespace gw::rules {

// scheme://… (any scheme).
bool IsAbsoluteUrl(std::string_view address);
// A drive path: F:\… or F:/….
bool IsLocalPath(std::string_view address);
// Any form the engine would read as a local file: a drive path, /…, or a file: address.
bool IsLocalAddress(std::string_view address);
// Whether the engine may fetch a resolved link found in the page: http, https and ftp always;
// a local file only when the page itself is one (a list file the user named).
bool IsFetchableFromPage(std::string_view page_url, std::string_view link);

// Entities decoded, backslashes turned into slashes before the query, and a
// file://localhost/ address turned into its path (F:/x or /x).
std::string CleanUrlSlashes(std::string_view address);
// scheme://host[:port], "F:" for a drive path, "file://" for other local paths; empty when
// the address names no site.
std::string SiteRoot(std::string_view address);
// The address up to and including the last / of its path.
std::string BaseDir(std::string_view address);
// A link (already through CleanUrlSlashes) made absolute against the page address: an
// address with a scheme or a drive path stays; //host/x takes the page's scheme; /x the
// page's site root; ?q and #f the page itself; anything else the page's base directory.
std::string ResolveLink(std::string_view page_url, std::string_view link);
// ./ and ../ steps of the path resolved; the query stays untouched. A step above the root is
// dropped; a segment such as /.hidden or a trailing /.. ends the work.
std::string NormalizeUrlPath(std::string_view address, const MatchHooks& hooks = {});

// A list of file links, one a line, resolved against the page and joined with #-0-#. Local
// forms in the list of a remote page are dropped. False (list untouched) when the page address
// or the list is blank or the page has no site root.
bool ResolveUrlList(std::string_view page_url, std::string& list, const MatchHooks& hooks = {});
// Resolves the relative addresses in the attributes of a data item's HTML. url_attributes is
// the collection rule's urlattr alternation (escaped names joined by |); an address holding a
// line of exceptions (the rule's ljxzlw, compared without case) is left as it is. False when
// there was nothing to scan (or the alternation does not compile).
bool FixItemUrls(std::string_view page_url, std::string& value, std::string_view url_attributes,
                 std::string_view exceptions, const MatchHooks& hooks = {});

}  // namespace gw::rules
