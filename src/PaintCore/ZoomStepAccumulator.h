#pragma once

namespace qv::paint {

/// Turns a stream of fractional scroll-wheel or pinch deltas into whole zoom steps, carrying the remainder.
struct ZoomStepAccumulator {
    /// Scroll-wheel delta per zoom step.
    static constexpr double scrollUnit = 12.0;
    /// Pinch magnification per zoom step.
    static constexpr double magnifyUnit = 0.25;

    double unit = scrollUnit;
    double accumulated = 0;

    explicit ZoomStepAccumulator(double unit) : unit(unit) {}

    /// Whole steps in the accumulated delta, truncated toward zero; the remainder keeps its sign. A delta that
    /// is no finite number is ignored.
    int add(double delta);
    void reset() { accumulated = 0; }
    /// 1, −1 or 0 by the sign of the delta, for wheels that report whole notches.
    static int notchSteps(double delta);

    bool operator==(const ZoomStepAccumulator&) const = default;
};

}  // namespace qv::paint
