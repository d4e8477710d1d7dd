#include "platform/watermark.h"

#include <Magick++.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

namespace gw::platform {
namespace {

void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Warnings are not failures: only an error leaves the image unusable.
bool ReadImage(Magick::Image& image, const std::filesystem::path& path) {
    try {
        image.quiet(true);
        image.read(path.string());
    } catch (const Magick::Warning&) {
    } catch (const std::exception&) {
        return false;
    }
    return image.isValid() && image.columns() > 0 && image.rows() > 0;
}

// A GIF goes through memory so its palette is dropped and the mark blends freely.
void MakePlainBitmap(Magick::Image& image) {
    Magick::Blob blob;
    image.write(&blob, "BMP");
    Magick::Image plain;
    plain.quiet(true);
    plain.read(blob);
    image = plain;
}

// Scales the mark's own coverage by the opacity, so an Over composite blends at that strength.
void ApplyOpacity(Magick::Image& mark, int opacity) {
    const double strength = std::clamp(opacity, 0, 255) / 255.0;
    mark.matte(true);
    mark.modifyImage();
    const unsigned width = mark.columns();
    const unsigned height = mark.rows();
    Magick::PixelPacket* pixels = mark.getPixels(0, 0, width, height);
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
        const double cover = (MaxRGB - double(pixels[i].opacity)) * strength;
        pixels[i].opacity = Magick::Quantum(std::lround(MaxRGB - cover));
    }
    mark.syncPixels();
}

}  // namespace

MarkOrigin MarkPlace(int position, long picture_width, long picture_height, long mark_width, long mark_height) {
    const long dx = picture_width - mark_width;
    const long dy = picture_height - mark_height;
    switch (position) {
        case 1: return {0, 0};
        case 2: return {dx / 2, 0};
        case 3: return {dx, 0};
        case 4: return {0, dy / 2};
        case 6: return {dx, dy / 2};
        case 7: return {0, dy};
        case 8: return {dx / 2, dy};
        case 9: return {dx, dy};
        default: return {dx / 2, dy / 2};
    }
}

WatermarkResult StampWatermark(const std::filesystem::path& picture, const WatermarkSettings& settings) {
    InitialiseOnce();
    if (!IsFile(picture)) return WatermarkResult::no_picture;
    if (!IsFile(settings.mark)) return WatermarkResult::no_mark;
    Magick::Image image;
    if (!ReadImage(image, picture)) return WatermarkResult::bad_picture;
    Magick::Image mark;
    if (!ReadImage(mark, settings.mark)) return WatermarkResult::bad_mark;
    try {
        const std::string format = image.magick();
        if (format == "GIF") MakePlainBitmap(image);
        const long width = long(image.columns());
        const long height = long(image.rows());
        const long mark_width = long(mark.columns());
        const long mark_height = long(mark.rows());
        if (width < std::lround(settings.min_width * mark_width) || height < std::lround(settings.min_height * mark_height))
            return WatermarkResult::too_small;
        ApplyOpacity(mark, settings.opacity);
        const MarkOrigin origin = MarkPlace(settings.position, width, height, mark_width, mark_height);
        image.composite(mark, origin.x, origin.y, Magick::OverCompositeOp);
        image.magick(format);
        try {
            image.write(picture.string());
        } catch (const Magick::Warning&) {
        } catch (const std::exception&) {
        }
    } catch (const Magick::Warning&) {
        return WatermarkResult::stamped;
    } catch (const std::exception&) {
        return WatermarkResult::failed;
    }
    return WatermarkResult::stamped;
}

}  // namespace gw::platform
