#include "Switcher/HotkeyCapturing.h"

namespace qv::switcher {

HotkeyCapturing::~HotkeyCapturing() = default;

void HotkeyCapturing::disconnectReceivers()
{
    disconnect(this, &HotkeyCapturing::hotkeyPressed, nullptr, nullptr);
    disconnect(this, &HotkeyCapturing::modifierReleased, nullptr, nullptr);
    disconnect(this, &HotkeyCapturing::escapePressed, nullptr, nullptr);
    disconnect(this, &HotkeyCapturing::excessiveTimeouts, nullptr, nullptr);
    disconnect(this, &HotkeyCapturing::heldElsewhereChanged, nullptr, nullptr);
}

}  // namespace qv::switcher

#include "moc_HotkeyCapturing.cpp"
