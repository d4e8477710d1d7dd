#pragma once
// Percent and form escapes, query strings, file-name escapes and the special download links.
// Texts are UTF-8; the code-page bytes a server expects (GBK) appear only in encoded output.
#include <string>
#include <string_view>

namespace gw::rules {

// A request address: the path percent-encoded as UTF-8, query names and values as GBK bytes;
// a part that already holds escapes is left as it is.
std::string EncodeUrl(std::string_view address);
// Every byte but ! # $ ' ( ) * , - . / 0-9 : = ? @ A-Z _ a-z written as %XX.
std::string UrlEncodeUnsafe(std::string_view bytes);
// Every byte but ! $ ' ( ) * - . 0-9 @ A-Z _ a-z written as %XX, a space as +.
std::string FormEncode(std::string_view bytes);
// %XX (either case) becomes that byte, + a space; the bytes come back as they were encoded.
std::string UrlDecode(std::string_view text);
// UrlDecode for text: each run of escaped bytes is read as UTF-8 when it forms it, else as
// GB18030 (the code page Chinese sites escape in). The result is UTF-8.
std::string UrlDecodeText(std::string_view text);
// The text after the first ?, with every &amp; (any case) turned into &; empty without a ?.
std::string QueryOf(std::string_view address);
// The query's name=value pairs as form lines, each ending in CR LF; values are sent as GBK
// bytes unless they already hold escapes.
std::string QueryToFormLines(std::string_view address);
// One safe file-name component: escapes decoded, then " * / : < > ? \ | , and control bytes
// written as %XX; "." and ".." are escaped too.
std::string FileNameSafe(std::string_view text);
// A file name whose extension has lost any ?… and #… ("a.jpg?x=1" gives "a.jpg").
std::string StripExtQuery(std::string_view file_name);
// The address inside a thunder://, flashget:// or qqdl:// link; empty when the decoded text
// lacks its frame; any other address unchanged.
std::string DecodeSpecialLink(std::string_view address);

}  // namespace gw::rules
