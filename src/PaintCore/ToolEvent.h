#pragma once

#include <variant>

#include <QtGlobal>

namespace qv::paint {

/// One pointer event in canvas pixel coordinates; coordinates may lie outside the canvas (tools clip).
struct ToolEvent {
    struct Down {
        qint64 x = 0;
        qint64 y = 0;
        /// The secondary (right) button was pressed; only the press carries it.
        bool secondaryButton = false;
        bool operator==(const Down&) const = default;
    };
    struct Drag {
        qint64 x = 0;
        qint64 y = 0;
        bool operator==(const Drag&) const = default;
    };
    struct Up {
        qint64 x = 0;
        qint64 y = 0;
        bool operator==(const Up&) const = default;
    };

    std::variant<Down, Drag, Up> value;

    static ToolEvent down(qint64 x, qint64 y, bool secondaryButton = false) { return {Down{x, y, secondaryButton}}; }
    static ToolEvent drag(qint64 x, qint64 y) { return {Drag{x, y}}; }
    static ToolEvent up(qint64 x, qint64 y) { return {Up{x, y}}; }

    qint64 x() const;
    qint64 y() const;

    bool operator==(const ToolEvent&) const = default;
};

}  // namespace qv::paint
