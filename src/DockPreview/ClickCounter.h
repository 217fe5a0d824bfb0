#pragma once

#include <functional>
#include <optional>

#include <QPointF>

namespace qv::dockpreview {

/// Counts clicks the way a toolkit does, for presses that arrive without a count: a press within the double-click
/// interval of the previous one and within the double-click distance of it on both axes continues its run; any
/// other press starts a new run at 1. An interval of zero makes every press a single click.
class ClickCounter final {
public:
    /// The interval in seconds and the distance in logical pixels, read at every press.
    struct Settings {
        std::function<double()> interval;
        std::function<qreal()> distance;

        /// The application's style hints (400 ms and 5 pixels without a GUI application).
        static Settings system();
    };

    explicit ClickCounter(Settings settings = Settings::system());

    /// The count of a press at `time` (seconds) and `position`.
    int press(double time, QPointF position);

private:
    struct Last {
        double time = 0;
        QPointF position;
        int count = 0;
    };
    Settings m_settings;
    std::optional<Last> m_last;
};

}  // namespace qv::dockpreview
