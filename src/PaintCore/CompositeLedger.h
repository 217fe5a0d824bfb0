#pragma once

#include <variant>
#include <vector>

#include "PaintCore/PixelRect.h"

namespace qv::paint {

/// The bookkeeping behind the canvas view's composite image: the canvas rectangles changed since the last frame,
/// and once per frame whether to rebuild the composite, refresh a list of rectangles, or do nothing. Pending
/// rectangles lie inside the canvas, are not empty, never contain one another and number at most 64.
/// The counters are instrumentation only.
class CompositeLedger final {
public:
    static constexpr size_t pendingLimit = 64;

    /// The work of one frame.
    struct FrameWork {
        /// Copy these canvas rectangles into the composite; together they cover every change since last frame.
        struct Patch {
            std::vector<PixelRect> rects;
            bool operator==(const Patch&) const = default;
        };
        struct Nothing {
            bool operator==(const Nothing&) const = default;
        };
        struct Rebuild {
            bool operator==(const Rebuild&) const = default;
        };
        std::variant<Patch, Nothing, Rebuild> value;
        bool operator==(const FrameWork&) const = default;
    };

    /// Sizes below 1 become 1; the first frame rebuilds.
    CompositeLedger(qint64 width, qint64 height);

    qint64 width() const { return m_width; }
    qint64 height() const { return m_height; }
    PixelRect bounds() const { return {0, 0, m_width, m_height}; }
    bool needsRebuild() const { return m_needsRebuild; }
    const std::vector<PixelRect>& pending() const { return m_pending; }
    qint64 rebuilds() const { return m_rebuilds; }
    qint64 patchedPixels() const { return m_patchedPixels; }
    qint64 lastFramePatched() const { return m_lastFramePatched; }
    qint64 overlayRedraws() const { return m_overlayRedraws; }
    qint64 frames() const { return m_frames; }

    /// A new canvas of this size: rebuild at the next frame.
    void canvasReplaced(qint64 width, qint64 height);
    /// A composite of the present canvas was made elsewhere: no rebuild at the next frame.
    void compositeSupplied();
    /// Notes changed canvas pixels.
    void bitmapChanged(const PixelRect& rect);
    void overlayChanged() { ++m_overlayRedraws; }
    /// Decides the work of the frame being drawn and starts collecting for the next one.
    FrameWork beginFrame();

    bool operator==(const CompositeLedger&) const = default;

private:
    qint64 m_width;
    qint64 m_height;
    bool m_needsRebuild = true;
    std::vector<PixelRect> m_pending;
    qint64 m_rebuilds = 0;
    qint64 m_patchedPixels = 0;
    qint64 m_lastFramePatched = 0;
    qint64 m_overlayRedraws = 0;
    qint64 m_frames = 0;
};

}  // namespace qv::paint
