/*
 * Derives local file names and extensions from download metadata: the raw header block, the final
 * URL and the first bytes of the received file, plus helpers that bound a name's length and check
 * that it is one path component. The header readers share one scan: FirstInLines splits the block
 * into lines, AfterKey finds a key in a line, and a small visitor pulls the value out there. Every
 * function returns an empty string when it finds nothing, which callers treat as a cue to try the
 * next source.
 */
#include "net/download_naming.h"

#include <array>
#include <utility>

#include "rules/text.h"

namespace gw::net {
namespace {

// Header lines longer than this are not read for a name or type: no sane server sends one, and a
// hostile one should not make the naming work through megabytes.
constexpr std::size_t kMaxParsedHeaderLine = 8192;

// Calls look(line) for every line of the header text (CR and LF both end a line) that is short
// enough to parse, until it returns a non-empty value.
template <typename Look>
std::string FirstInLines(std::string_view text, Look look) {
    // Traced on "a\r\nb": the lines "a", an empty line, then "b"; the empty line finds nothing. An
    // overlong line is skipped, but the lines after it are still read.
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (line.size() <= kMaxParsedHeaderLine) {
            std::string found = look(line);
            if (!found.empty()) return found;
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return {};
}

// Where the value of key begins in line: after every occurrence of key (ASCII case ignored)
// followed by blanks, "=" (when with_equals) and blanks, in order; visit(position) returns the
// value it finds there, or empty to try the next occurrence.
template <typename Visit>
std::string AfterKey(std::string_view line, std::string_view key, bool with_equals, Visit visit) {
    // The key is searched in a lower-cased copy, so keys are passed in lower case, and positions
    // found there index the original line. The "filename" in "filename*=" is turned away by the
    // equals test, because '*' follows it.
    const std::string lower = rules::AsciiLower(line);
    for (auto at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
        std::size_t i = at + key.size();
        while (i < line.size() && line[i] == ' ') ++i;
        if (with_equals) {
            if (i >= line.size() || line[i] != '=') continue;
            ++i;
            while (i < line.size() && line[i] == ' ') ++i;
        }
        std::string value = visit(i);
        if (!value.empty()) return value;
    }
    return {};
}

// filename="..." or filename='...': up to the last such quote of the line, as a greedy match
// would take it.
std::string QuotedFileName(std::string_view headers, char quote) {
    return FirstInLines(headers, [quote](std::string_view line) {
        return AfterKey(line, "filename", true, [&](std::size_t i) -> std::string {
            // The value must open with the quote right after the equals sign. A lone quote or an
            // empty "" gives nothing, so the next occurrence is tried; filename="report.pdf" gives
            // report.pdf.
            if (i >= line.size() || line[i] != quote) return {};
            const auto last = line.rfind(quote);
            if (last == std::string_view::npos || last <= i + 1) return {};
            return std::string(line.substr(i + 1, last - i - 1));
        });
    });
}

// The run after key up to ";" or the line's end, trimmed.
std::string PlainValue(std::string_view headers, std::string_view key, bool with_equals) {
    return FirstInLines(headers, [&](std::string_view line) {
        return AfterKey(line, key, with_equals, [&](std::size_t i) {
            // For example, "Content-Type: text/html; charset=utf-8" with key "content-type:" gives
            // "text/html"; without a ';', the rest of the line is taken.
            const auto end = line.find(';', i);
            return rules::TrimBlanks(line.substr(i, end == std::string_view::npos ? end : end - i));
        });
    });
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
    // Double-quoted beats single-quoted beats unquoted, and any header line holding the key is
    // read. For example, filename=A.zip; x gives "a.zip".
    if (IsBlank(headers)) return {};
    std::string name = QuotedFileName(headers, '"');
    if (name.empty()) name = QuotedFileName(headers, '\'');
    if (name.empty()) name = PlainValue(headers, "filename", true);
    return rules::AsciiLower(name);
}

std::string ExtFromContentType(std::string_view headers) {
    if (IsBlank(headers)) return {};
    const std::string type = rules::AsciiLower(PlainValue(headers, "content-type:", false));
    // Matched exactly against the lowered value, and the first row wins. For example, "Image/PNG;
    // q=1" gives ".png"; an unlisted type gives empty.
    for (const TypeExt& row : kTypes)
        if (type == row.type) return row.ext;
    return {};
}

std::string ExtFromMagic(std::string_view b, long long size) {
    // A file of exactly four bytes never gets an extension. The tests run three-byte, then
    // two-byte, then four-byte prefixes, and the first match wins.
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
    // The name is trimmed first; a name without a dot comes back trimmed but whole.
    const auto dot = trimmed.rfind('.');
    return dot == std::string::npos ? trimmed : trimmed.substr(0, dot);
}

std::string ChangeExt(std::string_view name, std::string_view ext) {
    // No trimming here; a name without a dot just gets ext appended.
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot)) + std::string(ext);
}

std::string SaneExt(std::string_view ext) {
    // Takes a dot followed by 1 to 16 ASCII letters, digits, '_' or '-'; ".tar.gz" is refused.
    if (ext.size() < 2 || ext.size() > 17 || ext[0] != '.') return {};
    for (const char c : ext.substr(1)) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return {};
    }
    return std::string(ext);
}

std::string ShortenFileName(std::string_view name) {
    if (name.size() <= kMaxFileNameBytes) return std::string(name);
    // Only a sane extension is kept whole past the cut; any other extension counts as part of the
    // stem.
    const auto dot = name.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : SaneExt(name.substr(dot));
    std::string_view stem = ext.empty() ? name : name.substr(0, dot);
    std::size_t keep = kMaxFileNameBytes - ext.size();
    // Back off continuation bytes so no character is split.
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    return std::string(stem.substr(0, keep)) + ext;
}

bool IsSafeFileName(std::string_view name) {
    // Refuses the empty name, ".", any name starting with ".." (".." and "..x" both), and any name
    // holding '/', '\\' or a NUL byte.
    if (name.empty() || name == "." || name.starts_with("..")) return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace gw::net
