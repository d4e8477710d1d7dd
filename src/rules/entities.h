#pragma once
// Character references and escapes met in page text and addresses: &#x…;, &#…;, the named
// references of HTML 4.01, \uXXXX and %uXXXX. Every result is UTF-8.
#include <span>
#include <string>
#include <string_view>

namespace gw::rules {

struct NamedEntity {
    std::string_view name;  // with & and ;
    char32_t code;
};

// The 252 named references in their decoding order: &amp; comes first, so &amp;lt; ends as <.
std::span<const NamedEntity> NamedEntityTable();

// Hexadecimal (&#x…; up to 6 digits), then decimal (&#…; up to 7 digits) references, then the
// named ones. A reference to no character (0, a surrogate, above U+10FFFF) stays as written.
std::string DecodeNumericEntities(std::string_view text);
// Named references, exact case; &nbsp; gives a plain space.
std::string DecodeNamedEntities(std::string_view text);
// \uXXXX (any case); a surrogate pair written as two escapes gives its one character.
std::string DecodeBackslashU(std::string_view text);
// The data items' character decoding: %uXXXX and \uXXXX, character references, then percent
// escapes and + (escaped bytes read as UTF-8 when they form it, else as GB18030).
std::string DecodeEscapedText(std::string_view text);

}  // namespace gw::rules
