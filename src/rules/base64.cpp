/*
 * Wraps OpenSSL's EVP block functions. Encoding can split the result into lines joined by CR LF.
 * Decoding filters the input down to alphabet characters and restores whole quantums so the block
 * decoder accepts them, then drops the bytes that stand for the padding.
 */
#include "rules/base64.h"

#include <openssl/evp.h>

#include <vector>

namespace gw::rules {
namespace {

bool InAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string Base64Encode(std::string_view bytes, std::size_t line_length) {
    // The buffer holds four characters per started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes; n excludes that NUL.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    const std::string_view encoded(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
    if (line_length == 0 || encoded.size() <= line_length) return std::string(encoded);
    std::string lines;
    lines.reserve(encoded.size() + encoded.size() / line_length * 2);
    // With 100 characters and lines of 76, the result is 76 characters, CR LF, then the last 24.
    for (std::size_t pos = 0; pos < encoded.size(); pos += line_length) {
        if (pos > 0) lines += "\r\n";
        lines.append(encoded.substr(pos, line_length));
    }
    return lines;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    std::string data;
    std::size_t padding = 0;
    for (const char c : text) {
        // An "=" anywhere counts as padding, so any alphabet character after it fails.
        if (c == '=') {
            ++padding;
        } else if (InAlphabet(c)) {
            if (padding > 0) return std::nullopt;
            data += c;
        }
    }
    const std::size_t rest = data.size() % 4;
    const std::size_t missing = (4 - rest) % 4;
    // Padding may be short or absent, never more than the last quantum lacks.
    if (rest == 1 || padding > missing) return std::nullopt;
    if (data.empty()) return std::string();
    // EVP_DecodeBlock wants whole quantums and counts the zero bytes that stand for the padding.
    data.append(missing, '=');
    std::vector<unsigned char> out(data.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                  static_cast<int>(data.size()));
    if (n < 0 || static_cast<std::size_t>(n) < missing) return std::nullopt;
    // "QQ" becomes "QQ==", which decodes to three bytes, of which one is kept. missing matches the
    // padding decoded, whether written or supplied.
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n) - missing);
}

}  // namespace gw::rules
