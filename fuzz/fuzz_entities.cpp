// Character references and escapes.
#include "fuzz_input.h"
#include "rules/entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The whole input is one text, with no NUL splitting, and each decoder gets the same bytes.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)gw::rules::DecodeNumericEntities(text);
    (void)gw::rules::DecodeNamedEntities(text);
    (void)gw::rules::DecodeBackslashU(text);
    (void)gw::rules::DecodeEscapedText(text);
    return 0;
}
