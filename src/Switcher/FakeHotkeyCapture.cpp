#include "Switcher/FakeHotkeyCapture.h"

#include "Switcher/HotkeyCapture.h"

namespace qv::switcher {

Expected<void, EventTapError> FakeHotkeyCapture::start(const QList<SwitcherBinding>& bindings)
{
    m_bindings = bindings;
    m_isRunning = true;
    return {};
}

void FakeHotkeyCapture::endSession()
{
    ++m_endSessionCount;
    m_watching.reset();
}

void FakeHotkeyCapture::stop()
{
    m_isRunning = false;
    m_watching.reset();
    disconnectReceivers();
}

void FakeHotkeyCapture::simulateHotkey(const SwitcherBinding& binding)
{
    m_watching = HotkeyCapture::watchedModifiers(binding);
    Q_EMIT hotkeyPressed(binding);
}

void FakeHotkeyCapture::simulateRelease()
{
    m_watching.reset();
    Q_EMIT modifierReleased();
}

void FakeHotkeyCapture::simulateEscape()
{
    m_watching.reset();
    Q_EMIT escapePressed();
}

void FakeHotkeyCapture::simulateExcessiveTimeouts(qint64 count)
{
    Q_EMIT excessiveTimeouts(count);
}

void FakeHotkeyCapture::simulateHeldElsewhere(const QList<SwitcherBinding>& bindings)
{
    Q_EMIT heldElsewhereChanged(bindings);
}

}  // namespace qv::switcher

#include "moc_FakeHotkeyCapture.cpp"
