#pragma once

#include <optional>

#include <QList>

#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "Switcher/HotkeyCapturing.h"

namespace qv::switcher {

/// An in-memory capture for tests of the switcher module: presses, releases, Escape and time-outs are
/// simulated, and what the owner asked for is recorded. Never built by the agent.
class FakeHotkeyCapture final : public HotkeyCapturing {
    Q_OBJECT
public:
    using HotkeyCapturing::HotkeyCapturing;

    /// Keeps the bindings and runs; never fails.
    [[nodiscard]] Expected<void, EventTapError> start(const QList<SwitcherBinding>& bindings) override;
    void endSession() override;
    void stop() override;

    /// Watches the binding's modifiers, then reports the press.
    void simulateHotkey(const SwitcherBinding& binding);
    /// Ends the watch, then reports the release.
    void simulateRelease();
    /// Ends the watch, then reports Escape.
    void simulateEscape();
    void simulateExcessiveTimeouts(qint64 count);
    /// Reports the bindings another program keeps, as a refused grab does.
    void simulateHeldElsewhere(const QList<SwitcherBinding>& bindings);

    /// The modifiers whose release the capture waits for; none outside a session.
    std::optional<ModifierCombo> watching() const { return m_watching; }
    int endSessionCount() const { return m_endSessionCount; }
    bool isRunning() const { return m_isRunning; }
    const QList<SwitcherBinding>& bindings() const { return m_bindings; }

private:
    std::optional<ModifierCombo> m_watching;
    int m_endSessionCount = 0;
    bool m_isRunning = false;
    QList<SwitcherBinding> m_bindings;
};

}  // namespace qv::switcher
