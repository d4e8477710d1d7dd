#pragma once
// Splits one fuzz input into the several texts a routine takes: pieces are separated by NUL
// bytes, missing pieces are empty. A text with a NUL in it is still reachable through the
// last piece, which keeps the rest of the input as it is.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gwfuzz {

inline std::vector<std::string_view> Pieces(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> pieces;
    while (pieces.size() + 1 < count) {
        const std::size_t nul = rest.find('\0');
        if (nul == std::string_view::npos) break;
        pieces.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    pieces.push_back(rest);
    pieces.resize(count);
    return pieces;
}

}  // namespace gwfuzz
