// The address routines: page NUL link NUL url-attributes NUL exceptions.
#include <string>

#include "fuzz_input.h"
#include "rules/address.h"
#include "rules/url_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input is cut at its first three NUL bytes into page, link, url-attributes and
    // exceptions; a piece the input lacks comes back empty, and the last piece keeps any later
    // NULs.
    const auto pieces = gwfuzz::Pieces(data, size, 4);
    const std::string_view page = pieces[0];
    const std::string_view link = pieces[1];
    // The hook that takes a string drops it, so messages raised by the calls below go nowhere.
    const gw::rules::MatchHooks hooks{{}, [](const std::string&) {}};
    (void)gw::rules::SiteRoot(page);
    (void)gw::rules::BaseDir(page);
    (void)gw::rules::IsFetchableFromPage(page, link);
    // The link is cleaned before it is resolved against the page, while the next call also
    // normalizes the raw link, so both forms get exercised.
    const std::string cleaned = gw::rules::CleanUrlSlashes(link);
    (void)gw::rules::NormalizeUrlPath(gw::rules::ResolveLink(page, cleaned), hooks);
    (void)gw::rules::NormalizeUrlPath(link, hooks);
    // These routines edit their text in place, so each gets its own copy of the link.
    std::string list(link);
    (void)gw::rules::ResolveUrlList(page, list, hooks);
    // An empty url-attributes piece falls back to "src|href".
    std::string value(link);
    (void)gw::rules::FixItemUrls(page, value, pieces[2].empty() ? "src|href" : pieces[2], pieces[3], hooks);
    (void)gw::rules::EncodeUrl(link);
    (void)gw::rules::FormEncode(link);
    (void)gw::rules::UrlDecodeText(link);
    (void)gw::rules::QueryToFormLines(link);
    (void)gw::rules::FileNameSafe(link);
    (void)gw::rules::StripExtQuery(link);
    (void)gw::rules::DecodeSpecialLink(link);
    return 0;
}
