#pragma once

#include <memory>

#include "Switcher/HotkeyCapturing.h"
#include "Switcher/TapCore.h"

namespace qv::switcher {

/// The keyboard capture over a tap thread: it drives one TapCore and brings each of its results over to the main
/// thread, in order, as the protocol's signals. The port is given: the X11 one comes from SwitcherX11. Main thread
/// only; destroying it stops the thread.
class EventTapCapture final : public HotkeyCapturing {
    Q_OBJECT
public:
    explicit EventTapCapture(TapCore::MakePort makePort, TapCore::Uptime uptime = {}, TapCore::Waits waits = {},
                             QObject* parent = nullptr);
    ~EventTapCapture() override;

    /// On a running capture only the bindings are replaced, on the same thread.
    [[nodiscard]] Expected<void, EventTapError> start(const QList<SwitcherBinding>& bindings) override;
    void endSession() override;
    void stop() override;

    const QList<SwitcherBinding>& bindings() const { return m_bindings; }
    /// The tap's count of consumed presses at the press delivered last; already the new one in hotkeyPressed.
    quint64 lastHotkeySerial() const { return m_lastHotkeySerial; }
    bool isRunning() const { return m_core != nullptr; }

private:
    void receive(const TapEvent& event);

    TapCore::MakePort m_makePort;
    TapCore::Uptime m_uptime;
    TapCore::Waits m_waits;
    /// The serial of the last press delivered here.
    quint64 m_lastHotkeySerial = 0;
    QList<SwitcherBinding> m_bindings;
    std::unique_ptr<TapCore> m_core;
};

}  // namespace qv::switcher
