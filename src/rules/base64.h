#pragma once
// Base64 of RFC 2045: the standard alphabet and "=" padding, for texts that travel by copy and
// paste. Bytes in, bytes out; what the bytes mean (a code page) is the caller's business.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gw::rules {

// The encoding of the bytes; with a line length, CR LF stands between lines of that many
// characters (none after the last line).
std::string Base64Encode(std::string_view bytes, std::size_t line_length = 0);

// The bytes of a Base64 text. Every character outside the alphabet (line breaks, blanks) is
// skipped, and missing padding is supplied. Nothing when what remains cannot be Base64: a
// single character left over, data after the padding, or more padding than the end lacks.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace gw::rules
