#include <algorithm>

#include <gtest/gtest.h>

#include "ExplorerImageIO/BlankImage.h"
#include "ImageFormats/ImageFormatSupport.h"
#include "ImageIO/PaintImageIO.h"
#include "PaintCore/ImageEncoders.h"

using namespace qv::explorer;

namespace {

TEST(BlankImageTest, EveryFormatDecodesToOpaqueWhite)
{
    qv::paint::ImageEncoders::setSystem(qv::image::ImageFormatSupport::probedEncoders());
    for (const auto format : qv::allCases<NewImageFormat>()) {
        const auto bytes = blankImageData(format);
        ASSERT_TRUE(bytes) << qv::rawString(format).toStdString();
        // The layer's own detection agrees with the format the file is named for.
        const auto detected = qv::image::PaintImageIO::detectFormat(*bytes);
        ASSERT_TRUE(detected);
        EXPECT_EQ(qv::rawString(*detected), qv::rawString(format));
        EXPECT_EQ(qv::image::ImageFormatSupport::contentType(*detected), contentType(format));
        const auto image = qv::image::PaintImageIO::decode(*bytes);
        ASSERT_TRUE(image) << qv::rawString(format).toStdString();
        EXPECT_EQ(image->width(), kBlankImageWidth);
        EXPECT_EQ(image->height(), kBlankImageHeight);
        const auto& pixels = image->bytes();
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 0xff; }))
            << qv::rawString(format).toStdString();
    }
}

}  // namespace
