#include "PaintCore/ImageEncoders.h"

#include <atomic>
#include <mutex>

namespace qv::paint {

namespace {
std::atomic<bool> systemGIF{false};
std::atomic<bool> systemHEIC{false};
// Whether the flags above hold an answer; the probe runs under the lock, once.
std::atomic<bool> systemKnown{false};
std::mutex probeLock;
std::function<ImageEncoders()> systemProbe;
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
    if (!systemKnown.load(std::memory_order_acquire)) {
        std::lock_guard lock(probeLock);
        if (!systemKnown.load(std::memory_order_relaxed) && systemProbe) {
            const ImageEncoders probed = systemProbe();
            systemGIF.store(probed.gif, std::memory_order_relaxed);
            systemHEIC.store(probed.heic, std::memory_order_relaxed);
            systemKnown.store(true, std::memory_order_release);
        }
    }
    return {systemGIF.load(std::memory_order_relaxed), systemHEIC.load(std::memory_order_relaxed)};
}

void ImageEncoders::setSystem(ImageEncoders encoders)
{
    std::lock_guard lock(probeLock);
    systemGIF.store(encoders.gif, std::memory_order_relaxed);
    systemHEIC.store(encoders.heic, std::memory_order_relaxed);
    systemKnown.store(true, std::memory_order_release);
}

void ImageEncoders::setSystemProbe(std::function<ImageEncoders()> probe)
{
    std::lock_guard lock(probeLock);
    systemProbe = std::move(probe);
    systemGIF.store(false, std::memory_order_relaxed);
    systemHEIC.store(false, std::memory_order_relaxed);
    systemKnown.store(false, std::memory_order_release);
}

}  // namespace qv::paint
