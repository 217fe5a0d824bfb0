#include <gtest/gtest.h>

#include "ClipboardX11/ImageHeader.h"
#include "ImageIO/ImageFixtures.h"

namespace qv::clipboard {
namespace {

using namespace qv::image;

struct Case {
    const char* name;
    QByteArray bytes;
    std::optional<ImageSize> expected;
};

// Only headers are read: the fixtures hold no pixel data at all.
TEST(PointSizeTest, PixelsAtTheStatedResolution)
{
    const QByteArray png = test::pngHeader(200, 100);
    const Case cases[] = {
        {"144 dpi across, none stated upright", test::withPngDensity(png, 5669, 0, 1), ImageSize{100, 100}},
        {"144 dpi both ways", test::withPngDensity(png, 5669, 5669, 1), ImageSize{100, 50}},
        {"aspect ratio only", test::withPngDensity(png, 5669, 5669, 0), ImageSize{200, 100}},
        {"no pHYs", png, ImageSize{200, 100}},
        {"tiff in inches", test::tiffWithResolution(300, 150, {300, 1}, {150, 1}, 2), ImageSize{72, 72}},
        {"tiff in centimetres", test::tiffWithResolution(300, 150, {11811, 100}, {11811, 100}, 3), ImageSize{72, 36}},
        {"a bmp at 72", test::bmpHeader(30, -20), ImageSize{30, 20}},
        {"no width", test::pngHeader(0, 100), std::nullopt},
        {"no image", QByteArray("plain text"), std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = ImageHeader::pointSize(c.bytes);
        ASSERT_EQ(size.has_value(), c.expected.has_value());
        if (size) {
            EXPECT_DOUBLE_EQ(size->width, c.expected->width);
            EXPECT_DOUBLE_EQ(size->height, c.expected->height);
        }
    }
}

}  // namespace
}  // namespace qv::clipboard
