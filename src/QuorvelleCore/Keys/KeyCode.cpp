#include "QuorvelleCore/Keys/KeyCode.h"

namespace qv {
namespace {

const KeyCodeRow* rowOf(KeyCode key)
{
    for (const auto& row : kKeyCodeRows)
        if (row.key == key)
            return &row;
    return nullptr;
}

}  // namespace

QString displayName(KeyCode key)
{
    const auto* row = rowOf(key);
    return row ? QString::fromUtf8(reinterpret_cast<const char*>(row->label)) : QString();
}

quint16 evdevCode(KeyCode key)
{
    const auto* row = rowOf(key);
    return row ? row->evdev : 0;
}

quint8 x11Keycode(KeyCode key)
{
    return quint8(evdevCode(key) + 8);
}

std::optional<KeyCode> keyCodeFromX11Keycode(quint32 nativeScanCode)
{
    if (nativeScanCode < 8)
        return std::nullopt;
    const quint32 evdev = nativeScanCode - 8;
    for (const auto& row : kKeyCodeRows)
        if (row.evdev == evdev)
            return row.key;
    return std::nullopt;
}

}  // namespace qv
