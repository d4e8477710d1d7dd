#pragma once
// Stamping a mark picture onto a downloaded picture, saved over the same file.
#include <cstdint>
#include <filesystem>
#include <string>

namespace gw::platform {

// What one picture may cost: its size in pixels, the memory of its pixels and the time taken.
// 0 leaves a limit at the library's default.
struct PictureLimits {
    long width = 0;
    long height = 0;
    std::int64_t pixels = 0;
    std::int64_t memory_bytes = 0;
    int seconds = 0;
};

struct WatermarkSettings {
    std::filesystem::path mark;
    int position = 5;        // 1-9 as on a keypad read from the top: 1 top left ... 9 bottom right
    int opacity = 255;       // 0 invisible to 255 opaque
    double min_width = 1;    // the picture must be this many times as wide as the mark
    double min_height = 1;   // and this many times as high
    PictureLimits limits;    // set before any picture is read
};

enum class WatermarkResult {
    stamped,
    too_small,     // left as it was, on purpose
    no_picture,
    no_mark,
    bad_picture,
    bad_mark,
    failed,
    over_limits,   // the picture (or the mark) is larger or slower than the limits allow
};

// The top left corner of the mark on the picture for a position; halves round towards zero.
struct MarkOrigin {
    long x = 0;
    long y = 0;
};
MarkOrigin MarkPlace(int position, long picture_width, long picture_height, long mark_width, long mark_height);

// Reads JPEG, GIF, BMP and PNG. A failed save over the picture is not reported. The picture's
// size is read from its header first, so a picture over the limits is never decoded; reason (when
// given) then names the limit, in the words of the work log.
WatermarkResult StampWatermark(const std::filesystem::path& picture, const WatermarkSettings& settings,
                               std::string* reason = nullptr);

}  // namespace gw::platform
