// What the network layer reads from a server before any rule sees it: header values (download
// naming) and the body (content decoding, page text). First byte: the charset mode; then
// Content-Encoding NUL headers NUL body.
#include "fuzz_input.h"
#include "net/download_naming.h"
#include "net/page_text.h"
#include "net/response_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int charset = data[0] % 3;
    const auto pieces = gwfuzz::Pieces(data + 1, size - 1, 3);
    (void)gw::net::FileNameFromDisposition(pieces[1]);
    (void)gw::net::ExtFromContentType(pieces[1]);
    (void)gw::net::ExtFromMagic(pieces[2], static_cast<long long>(pieces[2].size()));
    const std::string body = gw::net::DecodeResponseBody(std::string(pieces[2]), pieces[0]);
    (void)gw::net::DecodePageText(body, charset);
    std::string inflated;
    (void)gw::net::Gunzip(pieces[2], inflated);
    return 0;
}
