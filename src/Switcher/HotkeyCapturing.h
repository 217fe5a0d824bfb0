#pragma once

#include <QList>
#include <QObject>

#include "QuorvelleCore/Foundation/Expected.h"
#include "Switcher/EventTapError.h"
#include "Switcher/SwitcherBinding.h"

namespace qv::switcher {

/// The switcher module's keyboard capture: it swallows the bindings' key presses and reports them, the release
/// of the modifiers that opened a session, and Escape during one. Used from the main thread only; every signal
/// is emitted on the main thread.
class HotkeyCapturing : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HotkeyCapturing() override;

    /// The owner's session ended (its panel closed): stop watching for the modifier release.
    virtual void endSession() = 0;
    /// Begins capturing these bindings, or replaces the bindings of a running capture.
    [[nodiscard]] virtual Expected<void, EventTapError> start(const QList<SwitcherBinding>& bindings) = 0;
    /// Stops capturing and disconnects every receiver of its signals, so an owner connects them again each time it
    /// starts a stopped capture.
    virtual void stop() = 0;

Q_SIGNALS:
    void hotkeyPressed(const qv::switcher::SwitcherBinding& binding);
    void modifierReleased();
    void escapePressed();
    /// The system interrupted the capture too often.
    void excessiveTimeouts(qint64 count);
    /// The bindings another program keeps for itself changed: they are tried again until they are free. Empty once
    /// every binding is captured.
    void heldElsewhereChanged(const QList<qv::switcher::SwitcherBinding>& bindings);

protected:
    /// Drops every connection to its signals.
    void disconnectReceivers();
};

}  // namespace qv::switcher
