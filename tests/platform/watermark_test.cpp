/*
 * Exercises the watermark stamper through Magick++. MarkPlace turns a keypad position into the
 * mark's top-left corner, and StampWatermark blends a mark file onto a picture file and writes it
 * back in its own format. The fixture writes a solid red 10-pixel mark into a temporary folder and
 * builds settings around it. Each test writes solid blue pictures, stamps them and reads single
 * pixels back from disk. Failing cases check both the result and that the picture is unchanged.
 */
#include "platform/watermark.h"

#include <gtest/gtest.h>

#include <Magick++.h>

#include <fstream>
#include <string>

#include "support/blank_png.h"
#include "support/temp_folder.h"

namespace {

using gw::platform::MarkPlace;
using gw::platform::StampWatermark;
using gw::platform::WatermarkResult;
using gw::platform::WatermarkSettings;

// A 60×40 picture and a 10×10 mark: at position 5 the mark starts at (60-10)/2 = 25 and (40-10)/2
// = 15.
constexpr long kWidth = 60;
constexpr long kHeight = 40;
constexpr long kMark = 10;

void Write(const std::filesystem::path& path, long width, long height, const std::string& colour) {
    Magick::Image image(Magick::Geometry(width, height), Magick::Color(colour));
    // Full quality keeps JPEG output close enough to the pure colours for the 0.2 and 0.8
    // thresholds used below.
    image.quality(100);
    image.write(path.string());
}

struct Rgb {
    double red, green, blue;
};

// Reads the file again, so checks see what was saved; ColorRGB channels run from 0 to 1.
Rgb PixelAt(const std::filesystem::path& path, long x, long y) {
    Magick::Image image(path.string());
    const Magick::ColorRGB colour = image.pixelColor(x, y);
    return {colour.red(), colour.green(), colour.blue()};
}

class WatermarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Magick::InitializeMagick(nullptr);
        mark = folder.path() / "mark.png";
        Write(mark, kMark, kMark, "red");
    }
    WatermarkSettings Settings(int position, int opacity = 255) const {
        WatermarkSettings settings;
        settings.mark = mark;
        settings.position = position;
        settings.opacity = opacity;
        // Goes with the too_small case below, where a picture 19 pixels wide, under twice the
        // 10-pixel mark, is refused.
        settings.min_width = 2;
        settings.min_height = 2;
        return settings;
    }
    gwtest::TempFolder folder;
    std::filesystem::path mark;
};

TEST(MarkPlace, KeypadPositionsWithHalvesRoundedDown) {
    struct Case {
        int position;
        long x, y;
    } cases[] = {{1, 0, 0}, {2, 25, 0}, {3, 51, 0}, {4, 0, 15}, {5, 25, 15}, {6, 51, 15},
                 {7, 0, 31}, {8, 25, 31}, {9, 51, 31}, {0, 25, 15}, {12, 25, 15}};
    for (const Case& c : cases) {
        // 61×41 leaves odd free space, so (61-10)/2 = 25.5 rounds down to 25 and (41-10)/2 = 15.5
        // to 15. The right and bottom edges give 51 and 31, and positions outside 1 to 9, such as
        // 0 and 12, land in the centre.
        const auto origin = MarkPlace(c.position, 61, 41, 10, 10);
        EXPECT_EQ(origin.x, c.x) << c.position;
        EXPECT_EQ(origin.y, c.y) << c.position;
    }
}

// Every position in every format: the mark's centre turns red, the opposite corner stays blue.
TEST_F(WatermarkTest, PlacesTheMarkOnRealPixels) {
    // Each extension is paired with the format name the saved file must still report.
    const std::pair<std::string, std::string> formats[] = {{"jpg", "JPEG"}, {"png", "PNG"}, {"gif", "GIF"}};
    for (const auto& [ext, format] : formats) {
        for (int position = 1; position <= 9; ++position) {
            const std::filesystem::path picture = folder.path() / ("p" + std::to_string(position) + "." + ext);
            Write(picture, kWidth, kHeight, "blue");
            ASSERT_EQ(StampWatermark(picture, Settings(position)), WatermarkResult::stamped) << ext << position;
            const auto origin = MarkPlace(position, kWidth, kHeight, kMark, kMark);
            const Rgb inside = PixelAt(picture, origin.x + kMark / 2, origin.y + kMark / 2);
            EXPECT_GT(inside.red, 0.8) << ext << position;
            EXPECT_LT(inside.blue, 0.2) << ext << position;
            // The far point sits in the half away from the mark. For position 5 the origin (25,
            // 15) is left of 30 and above 20, so (57, 37) is read, outside the mark's square of
            // 25–34 by 15–24.
            const long far_x = origin.x < kWidth / 2 ? kWidth - 3 : 2;
            const long far_y = origin.y < kHeight / 2 ? kHeight - 3 : 2;
            const Rgb outside = PixelAt(picture, far_x, far_y);
            EXPECT_LT(outside.red, 0.2) << ext << position;
            EXPECT_GT(outside.blue, 0.8) << ext << position;
            const Magick::Image saved(picture.string());
            EXPECT_EQ(saved.columns(), unsigned(kWidth));
            EXPECT_EQ(saved.magick(), format);
        }
    }
}

TEST_F(WatermarkTest, OpacityBlendsTheMark) {
    struct Case {
        int opacity;
        double red, blue;
    } cases[] = {{0, 0, 1}, {128, 0.5, 0.5}, {255, 1, 0}};
    for (const Case& c : cases) {
        const std::filesystem::path picture = folder.path() / ("a" + std::to_string(c.opacity) + ".png");
        Write(picture, kWidth, kHeight, "blue");
        ASSERT_EQ(StampWatermark(picture, Settings(1, c.opacity)), WatermarkResult::stamped);
        // Position 1 puts the mark at (0, 0), so (5, 5) lies in its middle.
        const Rgb pixel = PixelAt(picture, 5, 5);
        EXPECT_NEAR(pixel.red, c.red, 0.02) << c.opacity;
        EXPECT_NEAR(pixel.blue, c.blue, 0.02) << c.opacity;
    }
}

TEST_F(WatermarkTest, ProblemsLeaveThePictureAsItWas) {
    const std::filesystem::path small = folder.path() / "small.png";
    Write(small, 19, 40, "blue");  // narrower than twice the mark
    EXPECT_EQ(StampWatermark(small, Settings(1)), WatermarkResult::too_small);
    EXPECT_GT(PixelAt(small, 5, 5).blue, 0.9);

    const std::filesystem::path broken = folder.path() / "broken.jpg";
    // Text under a picture extension must give bad_picture, kept apart from the no_picture of a
    // missing file.
    std::ofstream(broken) << "not a picture";
    EXPECT_EQ(StampWatermark(broken, Settings(1)), WatermarkResult::bad_picture);
    EXPECT_EQ(StampWatermark(folder.path() / "missing.png", Settings(1)), WatermarkResult::no_picture);

    const std::filesystem::path picture = folder.path() / "plain.png";
    Write(picture, kWidth, kHeight, "blue");
    WatermarkSettings settings = Settings(1);
    settings.mark = folder.path() / "nomark.png";
    EXPECT_EQ(StampWatermark(picture, settings), WatermarkResult::no_mark);
    settings.mark = broken;
    EXPECT_EQ(StampWatermark(picture, settings), WatermarkResult::bad_mark);
    EXPECT_GT(PixelAt(picture, 5, 5).blue, 0.9);
}

}  // namespace

namespace {

// A picture over the limits is never decoded: its header is enough to refuse it, and the reason
// names the limit. The library's own limits hold for what the header does not show.
TEST_F(WatermarkTest, PicturesOverTheLimitsAreLeftAsTheyAre) {
    const auto huge = folder.path() / "huge.png";
    gwtest::WriteBlankPng(huge, 30000, 30000);
    const auto wide = folder.path() / "wide.png";
    gwtest::WriteBlankPng(wide, 3000, 2000);
    struct Case {
        std::filesystem::path picture;
        gw::platform::PictureLimits limits;
        WatermarkResult result;
        std::string reason;
    };
    // 512LL << 20 is 536870912 bytes; 1 << 20 below is 1048576, the number the reason must quote.
    const gw::platform::PictureLimits defaults{20000, 20000, 50000000, 512LL << 20, 60};
    // As these cases read, a zero leaves that limit out. With the width raised to 40000 and pixels
    // unset, the height limit trips. A 3000×2000 picture of 6000000 pixels is refused only by the
    // 1 MiB memory limit and passes the defaults.
    const Case cases[] = {
        {huge, defaults, WatermarkResult::over_limits, "30000×30000像素，宽度超过上限（[limits] picture_width = 20000）"},
        {huge, {40000, 20000, 0, 0, 0}, WatermarkResult::over_limits, "[limits] picture_height = 20000"},
        {huge, {40000, 40000, 50000000, 0, 0}, WatermarkResult::over_limits, "[limits] picture_pixels = 50000000"},
        {wide, {0, 0, 0, 1 << 20, 0}, WatermarkResult::over_limits, "[limits] picture_memory_bytes = 1048576"},
        {wide, defaults, WatermarkResult::stamped, ""},
    };
    for (const Case& c : cases) {
        // File bytes read before stamping show that a refused picture is never rewritten.
        const std::string before = gwtest::ReadFile(c.picture);
        WatermarkSettings settings = Settings(1);
        settings.limits = c.limits;
        std::string reason;
        EXPECT_EQ(StampWatermark(c.picture, settings, &reason), c.result) << c.reason << " / " << reason;
        // The empty expected reason of the last case always matches, since find of an empty string
        // returns 0.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        if (c.result == WatermarkResult::over_limits) {
            EXPECT_EQ(gwtest::ReadFile(c.picture), before);
        }
    }
    // The mark is held to the same limits.
    WatermarkSettings settings = Settings(1);
    // A 30000×30000 mark on a picture within the limits is refused, and the reason must contain
    // the text that names the mark.
    settings.mark = huge;
    settings.limits = defaults;
    std::string reason;
    EXPECT_EQ(StampWatermark(wide, settings, &reason), WatermarkResult::over_limits);
    EXPECT_NE(reason.find("水印标志"), std::string::npos) << reason;
}

}  // namespace
