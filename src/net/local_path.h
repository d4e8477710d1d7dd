#pragma once
// Local files and folders that stand where an address is expected. Only for addresses the user
// typed (a list address, a test input): links found in pages are never read as files.
#include <string>
#include <string_view>

namespace gw::net {

// path: an absolute path, or a file: address (file:///x, file:/x; escapes decoded). A file
// gives its bytes. A folder (a path ending in /, or one that names no file) or a pattern with
// * and ? in its last segment gives a listing of numbered blocks, sorted by name:
//   n "." CRLF, "[Dir]" or "[File]" CRLF, "Name:  " name CRLF, "Path:  " folder + name CRLF,
//   files only "Size:  " bytes CRLF, "Time:  " yyyy-mm-dd hh:nn:ss CRLF, CRLF.
// When nothing matches (a missing path, a drive path of Windows) the text is left as it was and
// the result is true; false only when an existing file or folder cannot be read.
bool ListLocalPath(std::string_view path, std::string& text);

}  // namespace gw::net
