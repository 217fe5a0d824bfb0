#include "QuorvelleUI/SystemPalette.h"

#include <array>

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace qv::ui {

namespace {

struct Row {
    SystemColor color;
    QRgb light;
    QRgb dark;
};

constexpr std::array kRows{
    Row{SystemColor::label, qRgba(0, 0, 0, 217), qRgba(255, 255, 255, 217)},
    Row{SystemColor::secondaryLabel, qRgba(0, 0, 0, 128), qRgba(255, 255, 255, 140)},
    Row{SystemColor::quaternaryLabel, qRgba(0, 0, 0, 26), qRgba(255, 255, 255, 26)},
    Row{SystemColor::controlAccent, qRgb(0x1e, 0x6f, 0xd9), qRgb(0x3a, 0x8e, 0xf0)},
    Row{SystemColor::controlBackground, qRgb(0xff, 0xff, 0xff), qRgb(0x1e, 0x1e, 0x1e)},
    Row{SystemColor::separator, qRgba(0, 0, 0, 26), qRgba(255, 255, 255, 26)},
    Row{SystemColor::windowBackground, qRgb(0xec, 0xec, 0xec), qRgb(0x32, 0x32, 0x32)},
    Row{SystemColor::green, qRgb(0x28, 0xb4, 0x46), qRgb(0x32, 0xc8, 0x50)},
    Row{SystemColor::yellow, qRgb(0xf5, 0xbe, 0x00), qRgb(0xff, 0xcc, 0x00)},
    Row{SystemColor::red, qRgb(0xe6, 0x41, 0x3c), qRgb(0xff, 0x4b, 0x46)},
    Row{SystemColor::purple, qRgb(0xa5, 0x50, 0xd7), qRgb(0xbf, 0x5a, 0xf2)},
    Row{SystemColor::orange, qRgb(0xf0, 0x8c, 0x00), qRgb(0xff, 0x9f, 0x0a)},
    Row{SystemColor::blue, qRgb(0x00, 0x7a, 0xff), qRgb(0x0a, 0x84, 0xff)},
    Row{SystemColor::pink, qRgb(0xff, 0x2d, 0x55), qRgb(0xff, 0x37, 0x5f)},
    Row{SystemColor::teal, qRgb(0x30, 0xb0, 0xc7), qRgb(0x40, 0xc8, 0xe0)},
    Row{SystemColor::link, qRgb(0x00, 0x68, 0xda), qRgb(0x41, 0x9c, 0xff)},
    Row{SystemColor::unemphasizedSelectedContentBackground, qRgb(0xdc, 0xdc, 0xdc), qRgb(0x46, 0x46, 0x46)},
    Row{SystemColor::disabledControlText, qRgba(0, 0, 0, 64), qRgba(255, 255, 255, 64)},
    Row{SystemColor::selectedContentBackground, qRgb(0x00, 0x64, 0xe1), qRgb(0x00, 0x58, 0xd0)},
    Row{SystemColor::gray, qRgb(0x8e, 0x8e, 0x93), qRgb(0x98, 0x98, 0x9d)},
    Row{SystemColor::brown, qRgb(0xa2, 0x84, 0x5e), qRgb(0xac, 0x8e, 0x68)},
};

}  // namespace

QColor SystemPalette::color(SystemColor color, Appearance appearance)
{
    for (const Row& row : kRows)
        if (row.color == color)
            return QColor::fromRgba(appearance == Appearance::dark ? row.dark : row.light);
    return QColor();
}

Appearance SystemPalette::currentAppearance()
{
    if (!qGuiApp)
        return Appearance::light;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

QColor SystemPalette::color(SystemColor color)
{
    return SystemPalette::color(color, currentAppearance());
}

}  // namespace qv::ui
