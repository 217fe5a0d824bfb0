#include "PaintCore/ImageEncoders.h"

#include <atomic>

namespace qv::paint {

namespace {
std::atomic<bool> systemGIF{false};
std::atomic<bool> systemHEIC{false};
}  // namespace

bool ImageEncoders::canWrite(ImageFormat format) const
{
    switch (format) {
    case ImageFormat::gif:
        return gif;
    case ImageFormat::heic:
        return heic;
    default:
        return true;
    }
}

ImageEncoders ImageEncoders::system()
{
    return {systemGIF.load(std::memory_order_relaxed), systemHEIC.load(std::memory_order_relaxed)};
}

void ImageEncoders::setSystem(ImageEncoders encoders)
{
    systemGIF.store(encoders.gif, std::memory_order_relaxed);
    systemHEIC.store(encoders.heic, std::memory_order_relaxed);
}

}  // namespace qv::paint
