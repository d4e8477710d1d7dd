// HTML to UBB codes.
#include "fuzz_input.h"
#include "rules/ubb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The whole fuzz input is taken as one HTML text, with no splitting into pieces, so every
    // converter below gets the same bytes.
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    // The hooks' callback that takes a string does nothing, so messages raised while matching are
    // dropped.
    const gw::rules::MatchHooks hooks{{}, [](const std::string&) {}};
    (void)gw::rules::HtmlToUbb(html, hooks);
    (void)gw::rules::WalkTags("a", html, gw::rules::UbbConverter::link, {}, hooks);
    (void)gw::rules::WalkTags("font", html, gw::rules::UbbConverter::font, {}, hooks);
    (void)gw::rules::TableCode(html, hooks);
    (void)gw::rules::CellCode(html, hooks);
    (void)gw::rules::ImageCode(html, hooks);
    // Results are thrown away; only a crash or a sanitizer report counts as a finding.
    return 0;
}
