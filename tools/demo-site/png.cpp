/*
 * Builds small PNG pictures in memory. EncodePng lays the pixels out row by row, each row led by a
 * filter byte, compresses them with zlib's compress, and wraps the result in header, data and end
 * chunks, each with its length and CRC. ScenePng and MarkPng only supply the size and a function
 * from (x, y) to a colour.
 */
#include "png.h"

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace demo {
namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// Writes the value big-endian, most significant byte first, as PNG lengths and CRCs require.
void PutU32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The CRC covers the four type bytes and the data, but not the length.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// 8-bit RGB, no interlace, filter 0 on every row.
std::string EncodePng(int width, int height, const std::function<Rgb(int, int)>& pixel) {
    std::string raw;
    // Each row takes one filter byte plus three per pixel: at 320 wide that is 961 bytes, or
    // 192,200 bytes for 200 rows.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            raw.push_back(static_cast<char>(c.r));
            raw.push_back(static_cast<char>(c.g));
            raw.push_back(static_cast<char>(c.b));
        }
    }
    // compressBound gives the worst-case output size. compress then sets packed_size to the real
    // length, which the resize below keeps.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK) {
        throw std::runtime_error("zlib could not compress the picture");
    }
    packed.resize(packed_size);

    std::string header;
    PutU32(header, static_cast<std::uint32_t>(width));
    PutU32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    return png;
}

// Moves linearly from a to b as t goes from 0 to range, truncating toward zero. For example,
// Mix(60, 20, 35, 200) = 60 + (-40 * 35) / 200 = 53.
std::uint8_t Mix(int a, int b, int t, int range) { return static_cast<std::uint8_t>(a + (b - a) * t / range); }

}  // namespace

std::string ScenePng(int variant) {
    constexpr int kWidth = 320, kHeight = 200;
    const Rgb skies[] = {{250, 180, 90}, {120, 180, 240}, {240, 120, 140}, {150, 220, 200}};
    // The variant picks one of the four sky colours in turn.
    const Rgb sky = skies[variant % 4];
    // The sun's centre moves across the picture with the variant: variant 1 gives 60 + 47 = 107.
    const int sun_x = 60 + (variant * 47) % 200;
    return EncodePng(kWidth, kHeight, [&](int x, int y) -> Rgb {
        // The horizon lies between rows 130 and 152, jagged by x times (variant % 3 + 1), modulo
        // 23.
        const int horizon = 130 + (x * (variant % 3 + 1)) % 23;
        if (y > horizon) return {Mix(60, 20, y - horizon, kHeight), Mix(140, 70, y - horizon, kHeight), 60};
        const int dx = x - sun_x, dy = y - 60;
        // Pixels within radius 26 of (sun_x, 60) are the sun, drawn over the sky but not over the
        // ground.
        if (dx * dx + dy * dy < 26 * 26) return {255, 240, 170};
        return {Mix(sky.r, 255, y, kHeight), Mix(sky.g, 230, y, kHeight), Mix(sky.b, 200, y, kHeight)};
    });
}

std::string MarkPng() {
    constexpr int kWidth = 96, kHeight = 32;
    return EncodePng(kWidth, kHeight, [](int x, int y) -> Rgb {
        // The frame is 3 pixels wide. Inside it, 8x8 squares alternate between the two reds.
        const bool frame = x < 3 || y < 3 || x >= kWidth - 3 || y >= kHeight - 3;
        const bool stripe = (x / 8 + y / 8) % 2 == 0;
        if (frame) return {255, 255, 255};
        return stripe ? Rgb{200, 30, 40} : Rgb{150, 20, 30};
    });
}

}  // namespace demo
