#include "net/download_naming.h"

#include <array>
#include <regex>
#include <utility>

#include "rules/text.h"

namespace gw::net {
namespace {

// One found group of the first match of pattern (ECMAScript, case-insensitive) in text.
std::string FirstGroup(std::string_view text, const char* pattern) {
    const std::regex re(pattern, std::regex::ECMAScript | std::regex::icase);
    std::match_results<std::string_view::const_iterator> m;
    if (std::regex_search(text.begin(), text.end(), m, re) && m[1].matched) return m[1].str();
    return {};
}

bool IsBlank(std::string_view text) { return rules::TrimBlanks(text).empty(); }

struct TypeExt {
    const char* type;
    const char* ext;
};

constexpr TypeExt kTypes[] = {
    {"application/envoy", ".evy"}, {"application/fractals", ".fif"}, {"application/futuresplash", ".spl"},
    {"application/hta", ".hta"}, {"application/internet-property-stream", ".acx"},
    {"application/mac-binhex40", ".hqx"}, {"application/msword", ".doc"}, {"application/oda", ".oda"},
    {"application/olescript", ".axs"}, {"application/pdf", ".pdf"}, {"application/pics-rules", ".prf"},
    {"application/pkcs10", ".p10"}, {"application/pkix-crl", ".crl"}, {"application/postscript", ".ps"},
    {"application/rtf", ".rtf"}, {"application/set-payment-initiation", ".setpay"},
    {"application/set-registration-initiation", ".setreg"}, {"application/vnd.ms-excel", ".xls"},
    {"application/vnd.ms-outlook", ".msg"}, {"application/vnd.ms-pkicertstore", ".sst"},
    {"application/vnd.ms-pkiseccat", ".cat"}, {"application/vnd.ms-pkistl", ".stl"},
    {"application/vnd.ms-powerpoint", ".ppt"}, {"application/vnd.ms-project", ".mpp"},
    {"application/vnd.ms-works", ".wps"}, {"application/winhlp", ".hlp"}, {"application/x-bcpio", ".bcpio"},
    {"application/x-cdf", ".cdf"}, {"application/x-compress", ".z"}, {"application/x-compressed", ".tgz"},
    {"application/x-cpio", ".cpio"}, {"application/x-csh", ".csh"}, {"application/x-director", ".dcr"},
    {"application/x-dvi", ".dvi"}, {"application/x-gtar", ".gtar"}, {"application/x-gzip", ".gz"},
    {"application/x-hdf", ".hdf"}, {"application/x-internet-signup", ".ins"}, {"application/x-iphone", ".iii"},
    {"application/x-javascript", ".js"}, {"application/x-latex", ".latex"}, {"application/x-msaccess", ".mdb"},
    {"application/x-mscardfile", ".crd"}, {"application/x-msclip", ".clp"}, {"application/x-msdownload", ".dll"},
    {"application/x-msmediaview", ".mvb"}, {"application/x-msmetafile", ".wmf"},
    {"application/x-msmoney", ".mny"}, {"application/x-mspublisher", ".pub"},
    {"application/x-msschedule", ".scd"}, {"application/x-msterminal", ".trm"}, {"application/x-mswrite", ".wri"},
    {"application/x-netcdf", ".cdf"}, {"application/x-perfmon", ".pma"}, {"application/x-pkcs12", ".p12"},
    {"application/x-pkcs7-certificates", ".p7b"}, {"application/x-pkcs7-certreqresp", ".p7r"},
    {"application/x-pkcs7-mime", ".p7m"}, {"application/x-pkcs7-signature", ".p7s"}, {"application/x-sh", ".sh"},
    {"application/x-shar", ".shar"}, {"application/x-shockwave-flash", ".swf"}, {"application/x-stuffit", ".sit"},
    {"application/x-sv4cpio", ".sv4cpio"}, {"application/x-sv4crc", ".sv4crc"}, {"application/x-tar", ".tar"},
    {"application/x-tcl", ".tcl"}, {"application/x-tex", ".tex"}, {"application/x-texinfo", ".texi"},
    {"application/x-troff", ".roff"}, {"application/x-troff-man", ".man"}, {"application/x-troff-me", ".me"},
    {"application/x-troff-ms", ".ms"}, {"application/x-ustar", ".ustar"}, {"application/x-wais-source", ".src"},
    {"application/x-x509-ca-cert", ".cer"}, {"application/ynd.ms-pkipko", ".pko"}, {"application/zip", ".zip"},
    {"audio/basic", ".au"}, {"audio/mid", ".mid"}, {"audio/mpeg", ".mp3"}, {"audio/x-aiff", ".aif"},
    {"audio/x-mpegurl", ".m3u"}, {"audio/x-pn-realaudio", ".ram"}, {"audio/x-wav", ".wav"},
    {"image/bmp", ".bmp"}, {"image/cis-cod", ".cod"}, {"image/gif", ".gif"}, {"image/ief", ".ief"},
    {"image/png", ".png"}, {"image/jpeg", ".jpg"}, {"image/pipeg", ".jfif"}, {"image/svg+xml", ".svg"},
    {"image/tiff", ".tiff"}, {"image/x-cmu-raster", ".ras"}, {"image/x-cmx", ".cmx"}, {"image/x-icon", ".ico"},
    {"image/x-portable-anymap", ".pnm"}, {"image/x-portable-bitmap", ".pbm"},
    {"image/x-portable-graymap", ".pgm"}, {"image/x-portable-pixmap", ".ppm"}, {"image/x-rgb", ".rgb"},
    {"image/x-xbitmap", ".xbm"}, {"image/x-xpixmap", ".xpm"}, {"image/x-xwindowdump", ".xwd"},
    {"message/rfc822", ".mht"},
    {"text/css", ".css"}, {"text/h323", ".323"}, {"text/html", ".html"}, {"text/iuls", ".uls"},
    {"text/plain", ".txt"}, {"text/richtext", ".rtx"}, {"text/scriptlet", ".sct"},
    {"text/tab-separated-values", ".tsv"}, {"text/webviewhtml", ".htt"}, {"text/x-component", ".htc"},
    {"text/x-setext", ".etx"}, {"text/x-vcard", ".vcf"},
    {"video/mpeg", ".mpeg"}, {"video/quicktime", ".mov"}, {"video/x-la-asf", ".lsf"}, {"video/x-ms-asf", ".asf"},
    {"video/x-msvideo", ".avi"}, {"video/x-sgi-movie", ".movie"},
    {"x-world/x-vrml", ".vrml"},
};

std::string_view WithoutQuery(std::string_view u) {
    const auto q = u.find('?');
    return q == std::string_view::npos ? u : u.substr(0, q);
}

}  // namespace

std::string FileNameFromDisposition(std::string_view headers) {
    if (IsBlank(headers)) return {};
    std::string name = FirstGroup(headers, R"(filename *= *"([^\n\r]+)\")");
    if (name.empty()) name = FirstGroup(headers, R"(filename *= *'([^\n\r]+)')");
    if (name.empty()) name = rules::TrimBlanks(FirstGroup(headers, R"(filename *= *([^\n\r;]+))"));
    return rules::AsciiLower(name);
}

std::string ExtFromContentType(std::string_view headers) {
    if (IsBlank(headers)) return {};
    const std::string type = rules::AsciiLower(rules::TrimBlanks(FirstGroup(headers, R"(Content-Type: *([^\n\r;]+))")));
    for (const TypeExt& row : kTypes)
        if (type == row.type) return row.ext;
    return {};
}

std::string ExtFromMagic(std::string_view b, long long size) {
    if (size <= 4 || b.size() < 4) return {};
    const auto at = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    if (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return ".jpg";
    if (b.substr(0, 2) == "BM") return ".bmp";
    const std::string_view four = b.substr(0, 4);
    static const std::pair<std::string_view, const char*> kMagic[] = {
        {"GIF8", ".gif"},
        {std::string_view("\x0A\x05\x01\x08", 4), ".pcx"},
        {"\x89PNG", ".png"},
        {"8BPS", ".psd"},
        {std::string_view("II*\0", 4), ".tiff"},
        {std::string_view("MM\0*", 4), ".tiff"},
        {"Rar!", ".rar"},
        {"PK\x03\x04", ".zip"},
        {"PK00", ".zip"},
    };
    for (const auto& [magic, ext] : kMagic)
        if (four == magic) return ext;
    return {};
}

std::string FileNameFromUrl(std::string_view address) {
    if (IsBlank(address)) return {};
    const std::string_view u = WithoutQuery(address);
    const auto cut = u.find_last_of("/\\:");
    return std::string(cut == std::string_view::npos ? u : u.substr(cut + 1));
}

std::string ExtFromUrl(std::string_view address) {
    if (IsBlank(address)) return {};
    const std::string_view u = WithoutQuery(address);
    const auto segment = u.find_last_of("/\\");
    const std::string_view last = segment == std::string_view::npos ? u : u.substr(segment + 1);
    const auto dot = last.rfind('.');
    return dot == std::string_view::npos ? std::string() : rules::AsciiLower(last.substr(dot));
}

std::string StripExt(std::string_view name) {
    const std::string trimmed = rules::TrimBlanks(name);
    const auto dot = trimmed.rfind('.');
    return dot == std::string::npos ? trimmed : trimmed.substr(0, dot);
}

std::string ChangeExt(std::string_view name, std::string_view ext) {
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot)) + std::string(ext);
}

std::string SaneExt(std::string_view ext) {
    if (ext.size() < 2 || ext.size() > 17 || ext[0] != '.') return {};
    for (const char c : ext.substr(1)) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return {};
    }
    return std::string(ext);
}

bool IsSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name.starts_with("..")) return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace gw::net
