#pragma once
// How a downloaded file is named: the remote name and type from the response header, the type
// from the first bytes, and the small name routines the uploads share.
#include <string>
#include <string_view>

namespace gw::net {

enum NamingMode { NameKeep = 0, NameAddExt = 1, NameRemote = 2, NameRemoteBase = 3 };

// The lower-cased file name of a Content-Disposition in the header lines; empty when none.
std::string FileNameFromDisposition(std::string_view headers);
// The extension (with its dot) of the first Content-Type in the header lines; empty when the
// type is not a known one.
std::string ExtFromContentType(std::string_view headers);
// The extension the first four bytes of a file show; empty for unknown bytes and for a file of
// four bytes or fewer (size is the file's length).
std::string ExtFromMagic(std::string_view first_bytes, long long size);
// The last path segment (after the last /, \ or :), the query removed.
std::string FileNameFromUrl(std::string_view address);
// The lower-cased extension (with its dot) of the last segment, the query removed.
std::string ExtFromUrl(std::string_view address);
// The trimmed name without its last extension.
std::string StripExt(std::string_view name);
// name with its extension replaced by ext (which carries its dot).
std::string ChangeExt(std::string_view name, std::string_view ext);
// ext when it is a plain extension (a dot and 1-16 letters, digits, _ or -), else empty.
std::string SaneExt(std::string_view ext);
// The longest local file name, in bytes: NAME_MAX less the "._tmp" the transfer writes first.
inline constexpr std::size_t kMaxFileNameBytes = 255 - 5;
// name cut to kMaxFileNameBytes, its extension kept (when it is a plain one), cut between whole
// UTF-8 characters; a name that fits comes back as it is.
std::string ShortenFileName(std::string_view name);
// A file name that is one component of its folder: not empty, no / \ or NUL, not . or .., and
// not beginning with "..".
bool IsSafeFileName(std::string_view name);

}  // namespace gw::net
