/*
 * Percent-encodes and decodes addresses and form values. Query text is converted to GBK before
 * escaping, and escaped runs are decoded as UTF-8 when valid, otherwise as GB18030. EncodeUrl
 * keeps the scheme, escapes the path and rebuilds the query pair by pair, while QueryToFormLines
 * turns a query into CRLF-ended form lines through FormEncode. Both leave any part that UrlDecode
 * would change as it stands, so existing escapes are not escaped again. File names are built from
 * decoded text by re-escaping control bytes and a fixed set of punctuation, and three kinds of
 * special download link are unwrapped from Base64.
 */
#include "rules/url_encoding.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "rules/text.h"

namespace gw::rules {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Query names and values are converted to this code page before escaping, so their escapes carry
// GBK bytes.
constexpr const char* kQueryCodePage = "GBK";

// Uppercase hex digits: byte 0xE4 becomes "%E4".
void AppendEscaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte of a %XX escape at pos, or -1.
int EscapedByteAt(std::string_view text, std::size_t pos) {
    // Needs "%" and two hex digits of either case, so "%2f" gives 47. A "%" too near the end or
    // before a non-hex character gives -1 and is later copied literally.
    if (pos + 3 > text.size() || text[pos] != '%') return -1;
    const int hi = HexValue(text[pos + 1]);
    const int lo = HexValue(text[pos + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters that structure an address ("/", ":", "?", "=", "#", ",") stay. "&", "+", ";", space
// and every byte from 0x80 up are escaped.
bool KeptInUrl(unsigned char c) {
    return IsAsciiAlnum(c) || std::string_view("!#$'()*,-./:=?@_").find(static_cast<char>(c)) != std::string_view::npos;
}

// Narrower than KeptInUrl: "/", ":", "?", "=", "#" and "," are escaped too. Space is turned into
// "+" separately by FormEncode.
bool KeptInForm(unsigned char c) {
    return IsAsciiAlnum(c) || std::string_view("!$'()*-.@_").find(static_cast<char>(c)) != std::string_view::npos;
}

// What a GB18030 character that has begun still needs.
enum class Gb18030Need { Nothing, SecondByte, ThirdByte, FourthByte };

// Walks whole characters. A byte below 0x81 or 0xFF stands alone, a lead byte followed by 0x30 to
// 0x39 starts a four-byte form, and any other second byte ends a two-byte one. The result is what
// the last unfinished character still needs; bytes 81 30 need the third byte.
Gb18030Need PendingGb18030(std::string_view bytes) {
    std::size_t k = 0;
    while (k < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        if (b < 0x81 || b == 0xFF) {
            ++k;
            continue;
        }
        if (k + 1 >= bytes.size()) return Gb18030Need::SecondByte;
        const auto b2 = static_cast<unsigned char>(bytes[k + 1]);
        if (b2 < 0x30 || b2 > 0x39) {
            k += 2;
            continue;
        }
        if (k + 2 >= bytes.size()) return Gb18030Need::ThirdByte;
        if (k + 3 >= bytes.size()) return Gb18030Need::FourthByte;
        k += 4;
    }
    return Gb18030Need::Nothing;
}

// GBK and GB18030 trail bytes may be plain ASCII (0x40-0x7E, digits in four-byte forms), which
// an encoder leaves unescaped: "%81@" is one character.
bool TakesAsciiTrail(Gb18030Need need, char c) {
    const bool digit = c >= '0' && c <= '9';
    if (need == Gb18030Need::FourthByte) return digit;
    if (need == Gb18030Need::SecondByte) return digit || (c >= 0x40 && c <= 0x7E);
    // A third byte is never taken as plain ASCII here, so it must arrive escaped.
    return false;
}

std::string ToQueryBytes(std::string_view text) { return platform::FromUtf8(text, kQueryCodePage); }

// Any valid %XX escape or any "+" makes decoding change the text, so "a+b" counts as already
// encoded.
bool IsEncoded(std::string_view text) { return UrlDecode(text) != text; }

// Base64 up to the first byte outside the alphabet (padding, a trailing "/" or "&..." suffix
// of some links), decoded; empty when it is not Base64.
std::string DecodeBase64(std::string_view text) {
    std::string data(TrimBlanks(text));
    std::size_t n = 0;
    auto in_alphabet = [](char c) { return IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; };
    while (n < data.size() && in_alphabet(data[n])) ++n;
    data.resize(n);
    // A single leftover character cannot hold a whole byte, so a length of 4k+1 is rejected.
    // Lengths of 4k+2 and 4k+3 get two or one "=". Example: "YWI" becomes "YWI=", which decodes to
    // three bytes, minus one for padding, giving "ab".
    if (n % 4 == 1) return {};
    const std::size_t padding = (4 - n % 4) % 4;
    data.append(padding, '=');
    std::vector<unsigned char> out(data.size() / 4 * 3 + 1);
    const int len = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                    static_cast<int>(data.size()));
    if (len < 0) return {};
    // EVP_DecodeBlock counts the zero bytes that stand for the padding.
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(len) - padding);
}

// The decoded payload of a special link, as text: links made on Chinese systems carry GBK.
std::string SpecialLinkPayload(std::string_view address, std::string_view prefix) {
    // Every occurrence of the prefix is removed, ignoring case, not only the leading one.
    const std::string body = ReplaceAllTextNoCase(address, prefix, "");
    return platform::DecodeLegacyText(DecodeBase64(body));
}

}  // namespace

// Each byte of a multi-byte character is escaped separately, so UTF-8 "é" (C3 A9) becomes
// "%C3%A9". The reserve covers the worst case of three bytes out per byte in.
std::string UrlEncodeUnsafe(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (KeptInUrl(c)) out += ch;
        else AppendEscaped(out, c);
    }
    return out;
}

// A form value is often a whole article of mixed ASCII and multi-byte text, where a branch per
// byte would be mispredicted half the time: each byte's encoding (itself, '+' or "%XX") comes
// from a table as four bytes and its length, and all four are written, the next byte overwriting
// what was not used.
std::string FormEncode(std::string_view bytes) {
    struct Encoding {
        std::array<char, 4> text;
        std::uint8_t length;
    };
    static const std::array<Encoding, 256> table = [] {
        std::array<Encoding, 256> encodings{};
        for (int c = 0; c < 256; ++c) {
            Encoding& e = encodings[static_cast<std::size_t>(c)];
            const auto byte = static_cast<unsigned char>(c);
            if (KeptInForm(byte)) e = {{static_cast<char>(byte), 0, 0, 0}, 1};
            else if (byte == ' ') e = {{'+', 0, 0, 0}, 1};
            else e = {{'%', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F], 0}, 3};
        }
        return encodings;
    }();
    // One byte of room beyond the longest result for the last four-byte write. (Measuring the
    // result first costs more than the room it saves.)
    std::string out(bytes.size() * 3 + 1, '\0');
    char* to = out.data();
    for (const char ch : bytes) {
        const Encoding& e = table[static_cast<unsigned char>(ch)];
        // Four bytes are always copied, even for a length of 1. The unused ones are overwritten by
        // the next write or cut by the resize, so "a b" gives "a+b".
        std::memcpy(to, e.text.data(), 4);
        to += e.length;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}

// Each valid %XX becomes its byte and each "+" a space, with no character-set conversion.
// "%E4%B8%AD+x" gives three raw bytes, a space and x.
std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const int byte = EscapedByteAt(text, i);
        if (byte >= 0) {
            out += static_cast<char>(byte);
            i += 3;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
            ++i;
        }
    }
    return out;
}

std::string UrlDecodeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (EscapedByteAt(text, i) < 0) {
            out += text[i] == '+' ? ' ' : text[i];
            ++i;
            continue;
        }
        // Consecutive escapes, plus ASCII trail bytes that complete a GBK or GB18030 character,
        // are gathered so a character split across escapes is converted whole. A "+" ends the run
        // and becomes a space in the outer loop.
        std::string run;
        while (i < text.size()) {
            const int byte = EscapedByteAt(text, i);
            if (byte >= 0) {
                run += static_cast<char>(byte);
                i += 3;
            } else if (TakesAsciiTrail(PendingGb18030(run), text[i])) {
                run += text[i++];
            } else {
                break;
            }
        }
        // "%E4%B8%AD" is valid UTF-8 and is kept as it is; "%D6%D0" is not, so it is read as
        // GB18030.
        out += platform::IsValidUtf8(run) ? run : platform::ToUtf8(run, "GB18030");
    }
    return out;
}

std::string EncodeUrl(std::string_view address) {
    const std::size_t q = address.find('?');
    std::string_view path = address.substr(0, q);
    const std::string_view query = q == std::string_view::npos ? std::string_view() : address.substr(q + 1);

    std::string out;
    // The scheme and "://" are copied unchanged. The path is escaped only when decoding would
    // leave it unchanged.
    if (const std::size_t scheme_end = path.find("://"); scheme_end != std::string_view::npos) {
        out.append(path.substr(0, scheme_end + 3));
        path.remove_prefix(scheme_end + 3);
    }
    out += IsEncoded(path) ? std::string(path) : UrlEncodeUnsafe(path);

    std::string encoded_query;
    std::size_t from = 0;
    // After a trailing "&", from equals query.size(), and one final empty piece is read. It has no
    // "=" and trims to nothing, so it is dropped. Each kept piece is followed by "&", and the last
    // "&" is removed below.
    while (!query.empty() && from <= query.size()) {
        const std::size_t amp = std::min(query.find('&', from), query.size());
        const std::string_view piece = query.substr(from, amp - from);
        from = amp + 1;
        if (const std::size_t eq = piece.find('='); eq != std::string_view::npos) {
            const std::string_view name = piece.substr(0, eq);
            const std::string_view value = piece.substr(eq + 1);
            if (IsEncoded(name) || IsEncoded(value)) {
                encoded_query.append(piece);
            } else {
                encoded_query += UrlEncodeUnsafe(ToQueryBytes(name)) + '=' + UrlEncodeUnsafe(ToQueryBytes(value));
            }
            encoded_query += '&';
        } else if (const std::string word = TrimBlanks(piece); !word.empty()) {
            encoded_query += IsEncoded(word) ? word : UrlEncodeUnsafe(ToQueryBytes(word));
            encoded_query += '&';
        }
    }
    if (!encoded_query.empty()) {
        encoded_query.pop_back();
        out += '?' + encoded_query;
    }
    return out;
}

std::string QueryOf(std::string_view address) {
    const std::size_t q = address.find('?');
    if (q == std::string_view::npos) return {};
    // "&amp;" in any case becomes "&" before splitting. An address without "?" gives an empty
    // query.
    return ReplaceAllTextNoCase(address.substr(q + 1), "&amp;", "&");
}

// A query that already holds escapes (an address EncodeUrl has seen) is sent as it stands;
// encoding it again would send the escapes themselves.
std::string QueryToFormLines(std::string_view address) {
    const std::string query = QueryOf(address);
    if (TrimBlanks(query).empty()) return {};
    std::vector<std::string> pieces;
    SplitByText(query, "&", pieces);
    std::string out;
    for (const std::string& piece : pieces) {
        const std::size_t eq = piece.find('=');
        // Pieces without "=" are dropped here, unlike EncodeUrl, which keeps bare words.
        if (eq == std::string::npos) continue;
        const std::string name = TrimBlanks(std::string_view(piece).substr(0, eq));
        const std::string value = TrimBlanks(std::string_view(piece).substr(eq + 1));
        // Name and value are trimmed. If either holds an escape, the pair is copied as it stands;
        // otherwise both go through GBK and FormEncode, turning spaces into "+". Every line, the
        // last included, ends with CRLF.
        if (IsEncoded(name) || IsEncoded(value)) out += name + '=' + value;
        else out += FormEncode(ToQueryBytes(name)) + '=' + FormEncode(ToQueryBytes(value));
        out += "\r\n";
    }
    return out;
}

std::string FileNameSafe(std::string_view text) {
    // The text is decoded first and then only the listed characters are re-escaped: "a%2Fb" stays
    // "a%2Fb", while "x%20y" becomes "x y". A bare "." or ".." is escaped whole so it cannot name
    // the current or parent directory.
    const std::string decoded = UrlDecodeText(text);
    if (decoded == "." || decoded == "..") return decoded == "." ? "%2E" : "%2E%2E";
    std::string out;
    out.reserve(decoded.size());
    for (const char ch : decoded) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || std::string_view("\"*/:<>?\\|,").find(ch) != std::string_view::npos)
            AppendEscaped(out, c);
        else
            out += ch;
    }
    return out;
}

std::string StripExtQuery(std::string_view file_name) {
    // Only the text after the last "." is cleaned, cut at its first "?" or "#", so
    // "a.php?id=1#top" gives "a.php". A name without a dot comes back unchanged.
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return std::string(file_name);
    std::string_view ext = file_name.substr(dot);
    ext = ext.substr(0, ext.find('?'));
    ext = ext.substr(0, ext.find('#'));
    return std::string(file_name.substr(0, dot)) + std::string(ext);
}

std::string DecodeSpecialLink(std::string_view address) {
    if (StartsWithNoCase(address, "thunder://")) {
        const std::string text = SpecialLinkPayload(address, "thunder://");
        // The payload must start with "AA" and end with "ZZ", either in any case, and both are
        // stripped. A payload under four characters or without this frame gives an empty string.
        if (text.size() < 4 || !StartsWithNoCase(text, "AA") || AsciiLower(text.substr(text.size() - 2)) != "zz")
            return {};
        return text.substr(2, text.size() - 4);
    }
    if (StartsWithNoCase(address, "flashget://")) {
        constexpr std::string_view kFrame = "[FLASHGET]";
        const std::string text = SpecialLinkPayload(address, "flashget://");
        if (!StartsWithNoCase(text, kFrame)) return {};
        // A second frame must follow the first, and the text between them is returned. FindText
        // counts one-based from just after the first frame, with zero meaning absent.
        const std::size_t end = FindText(kFrame, std::string_view(text).substr(kFrame.size()), false);
        if (end == 0) return {};
        return text.substr(kFrame.size(), end - 1);
    }
    // This kind carries plain Base64 with no frame. Any other address comes back unchanged.
    if (StartsWithNoCase(address, "qqdl://")) return SpecialLinkPayload(address, "qqdl://");
    return std::string(address);
}

}  // namespace gw::rules
