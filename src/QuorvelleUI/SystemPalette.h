#pragma once

class QColor;

namespace qv::ui {

/// The colours the suite's own drawing names, each in a light and a dark appearance.
enum class SystemColor {
    label,
    secondaryLabel,
    quaternaryLabel,
    controlAccent,
    controlBackground,
    separator,
    windowBackground,
    green,
    yellow,
    red,
    purple,
    orange,
    blue,
    pink,
    teal,
    link,
    unemphasizedSelectedContentBackground,
    disabledControlText,
    selectedContentBackground,
    gray,
    brown,
};

enum class Appearance { light, dark };

/// The suite's one palette table. New colours go into it; nothing else names system colours.
struct SystemPalette {
    static QColor color(SystemColor color, Appearance appearance);
    /// In the application's current appearance (dark when its window colour is dark).
    static QColor color(SystemColor color);
    static Appearance currentAppearance();
};

}  // namespace qv::ui
