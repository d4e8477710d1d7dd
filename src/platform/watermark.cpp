// The picture work itself, built as a module of its own (gw_pictures.so) and loaded when the first
// picture is stamped: the picture library and the many codecs it links cost a program that never
// stamps a picture tens of milliseconds at every start.
#include "platform/watermark.h"

#include <Magick++.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <mutex>
#include <system_error>

namespace gw::platform {
namespace {

using Clock = std::chrono::steady_clock;

// When the picture in work must be done, as steady-clock ticks; 0 when there is no limit. The
// library asks its progress monitor between rows, and a failed answer ends the operation.
std::atomic<Clock::rep> deadline{0};

MagickPassFail OnProgress(const char*, const MagickLib::magick_int64_t, const MagickLib::magick_uint64_t,
                                     MagickLib::ExceptionInfo*) {
    const Clock::rep until = deadline.load();
    return until != 0 && Clock::now().time_since_epoch().count() > until ? MagickFail : MagickPass;
}

bool PastDeadline() {
    const Clock::rep until = deadline.load();
    return until != 0 && Clock::now().time_since_epoch().count() > until;
}

constexpr MagickLib::ResourceType kLimited[] = {MagickLib::WidthResource, MagickLib::HeightResource,
                                               MagickLib::PixelsResource, MagickLib::MemoryResource,
                                               MagickLib::MapResource, MagickLib::DiskResource};

// The library's limits as it started, for the limits left at 0.
MagickLib::magick_int64_t initial_limits[std::size(kLimited)];

void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        MagickLib::SetMonitorHandler(&OnProgress);
        for (std::size_t i = 0; i < std::size(kLimited); ++i)
            initial_limits[i] = MagickLib::GetMagickResourceLimit(kLimited[i]);
    });
}

// The library's own limits, so that even a picture whose header lies is stopped while decoding.
void ApplyLimits(const PictureLimits& limits) {
    const std::int64_t wanted[std::size(kLimited)] = {limits.width,        limits.height,       limits.pixels,
                                                      limits.memory_bytes, limits.memory_bytes, limits.memory_bytes};
    for (std::size_t i = 0; i < std::size(kLimited); ++i)
        MagickLib::SetMagickResourceLimit(kLimited[i], wanted[i] > 0 ? wanted[i] : initial_limits[i]);
}

// Sets the deadline for one picture and clears it again.
class PictureClock {
public:
    explicit PictureClock(int seconds) {
        if (seconds > 0)
            deadline = (Clock::now() + std::chrono::seconds(seconds)).time_since_epoch().count();
    }
    ~PictureClock() { deadline = 0; }
    PictureClock(const PictureClock&) = delete;
    PictureClock& operator=(const PictureClock&) = delete;
};

// Empty when the header's size is within the limits; else which limit it passes. A header that
// cannot be read is left to the real read, which reports it.
std::string OverLimits(const std::filesystem::path& path, const PictureLimits& limits) {
    Magick::Image header;
    try {
        header.quiet(true);
        header.ping(path.string());
    } catch (const Magick::Warning&) {
        // A warning still leaves the size read.
    } catch (const std::exception&) {
        return {};
    }
    const long width = long(header.columns());
    const long height = long(header.rows());
    const std::string size = std::to_string(width) + "×" + std::to_string(height);
    if (limits.width > 0 && width > limits.width)
        return "图片" + size + "像素，宽度超过上限（[limits] picture_width = " + std::to_string(limits.width) + "）";
    if (limits.height > 0 && height > limits.height)
        return "图片" + size + "像素，高度超过上限（[limits] picture_height = " + std::to_string(limits.height) + "）";
    if (limits.pixels > 0 && std::int64_t(width) * height > limits.pixels)
        return "图片" + size + "像素，像素数超过上限（[limits] picture_pixels = " + std::to_string(limits.pixels) + "）";
    return {};
}

std::string TimeText(const PictureLimits& limits) {
    return "处理时间超过上限（[limits] picture_seconds = " + std::to_string(limits.seconds) + "）";
}

std::string LimitText(const std::exception& error, const PictureLimits& limits) {
    if (PastDeadline()) return TimeText(limits);
    return std::string("超过图片处理上限（[limits] picture_memory_bytes = ") + std::to_string(limits.memory_bytes) +
           "）：" + error.what();
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

enum class ReadResult { ok, bad, over_limits };

// Warnings are not failures: only an error leaves the image unusable. A resource limit or the
// deadline gives over_limits, with its text in reason.
ReadResult ReadImage(Magick::Image& image, const std::filesystem::path& path, const PictureLimits& limits,
                     std::string& reason) {
    try {
        image.quiet(true);
        image.read(path.string());
    } catch (const Magick::Warning&) {
        // The picture was read; what the library warns about does not stop the mark.
    } catch (const Magick::ErrorResourceLimit& error) {
        reason = LimitText(error, limits);
        return ReadResult::over_limits;
    } catch (const std::exception& error) {
        if (PastDeadline()) {
            reason = LimitText(error, limits);
            return ReadResult::over_limits;
        }
        return ReadResult::bad;
    }
    return image.isValid() && image.columns() > 0 && image.rows() > 0 ? ReadResult::ok : ReadResult::bad;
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

namespace {

WatermarkResult Stamp(const std::filesystem::path& picture, const WatermarkSettings& settings, std::string* reason) {
    InitialiseOnce();
    if (!IsFile(picture)) return WatermarkResult::no_picture;
    if (!IsFile(settings.mark)) return WatermarkResult::no_mark;
    std::string why;
    const auto over = [&](std::string text) {
        if (reason) *reason = std::move(text);
        return WatermarkResult::over_limits;
    };
    // The headers are read under the library's own limits, which would refuse a large picture
    // without saying how large; the pixels only under ours.
    ApplyLimits(PictureLimits{});
    if (why = OverLimits(picture, settings.limits); !why.empty()) return over(why);
    if (why = OverLimits(settings.mark, settings.limits); !why.empty()) return over("水印标志" + why);
    ApplyLimits(settings.limits);
    const PictureClock clock(settings.limits.seconds);
    Magick::Image image;
    switch (ReadImage(image, picture, settings.limits, why)) {
        case ReadResult::ok: break;
        case ReadResult::bad: return WatermarkResult::bad_picture;
        case ReadResult::over_limits: return over(why);
    }
    Magick::Image mark;
    switch (ReadImage(mark, settings.mark, settings.limits, why)) {
        case ReadResult::ok: break;
        case ReadResult::bad: return WatermarkResult::bad_mark;
        case ReadResult::over_limits: return over("水印标志" + why);
    }
    // Not every decoder asks the progress monitor, so the clock is also read between the steps:
    // a picture is given up at most one step (bounded by the pixel limits) after its time.
    if (PastDeadline()) return over(TimeText(settings.limits));
    try {
        const std::string format = image.magick();
        if (format == "GIF") MakePlainBitmap(image);
        if (PastDeadline()) return over(TimeText(settings.limits));
        const long width = long(image.columns());
        const long height = long(image.rows());
        const long mark_width = long(mark.columns());
        const long mark_height = long(mark.rows());
        if (width < std::lround(settings.min_width * mark_width) || height < std::lround(settings.min_height * mark_height))
            return WatermarkResult::too_small;
        ApplyOpacity(mark, settings.opacity);
        const MarkOrigin origin = MarkPlace(settings.position, width, height, mark_width, mark_height);
        image.composite(mark, origin.x, origin.y, Magick::OverCompositeOp);
        // A picture marked too late is not saved: the file stays as it was downloaded.
        if (PastDeadline()) return over(TimeText(settings.limits));
        image.magick(format);
        try {
            image.write(picture.string());
        } catch (const std::exception&) {
            // A picture that cannot be saved stays as it was downloaded, which is still usable.
        }
    } catch (const Magick::Warning&) {
        return WatermarkResult::stamped;
    } catch (const Magick::ErrorResourceLimit& error) {
        return over(LimitText(error, settings.limits));
    } catch (const std::exception& error) {
        if (PastDeadline()) return over(LimitText(error, settings.limits));
        return WatermarkResult::failed;
    }
    return WatermarkResult::stamped;
}

}  // namespace

}  // namespace gw::platform

// The module's one entry point, looked up by name when the module is loaded; no exception leaves it.
extern "C" __attribute__((visibility("default"))) int gw_stamp_watermark(const std::filesystem::path* picture,
                                                                         const gw::platform::WatermarkSettings* settings,
                                                                         std::string* reason) noexcept {
    using gw::platform::WatermarkResult;
    try {
        return static_cast<int>(gw::platform::Stamp(*picture, *settings, reason));
    } catch (...) {
        return static_cast<int>(WatermarkResult::failed);
    }
}
