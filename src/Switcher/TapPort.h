#pragma once

#include <QList>
#include <QtGlobal>

#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "Switcher/SwitcherBinding.h"

namespace qv::switcher {

/// What a tap port reports to its core, on the tap thread.
class TapSink {
public:
    virtual ~TapSink() = default;
    /// A key press with its X key code and X modifier state; true means the port swallows it.
    virtual bool keyDown(quint32 x11Keycode, quint16 x11State) = 0;
    /// Escape was seen pressed without the port taking it (another client holds its grab): it ends a watched
    /// session all the same.
    virtual void escapeSeen() = 0;
    /// The modifiers held changed; never swallowed.
    virtual void flagsChanged(ModifierCombo modifiers) = 0;
    /// The port was cut off and is capturing again; `now` is the modifier state read after it came back.
    /// `byTimeout` tells an interruption by the system from one by user input.
    virtual void reenabled(bool byTimeout, ModifierCombo now) = 0;
    /// The bindings wanted now that another client keeps grabbed, each time that list changes; empty once the port
    /// holds every one it can. Such a binding is tried again until it is free.
    virtual void heldElsewhere(const QList<SwitcherBinding>& bindings) = 0;
    /// The bindings to consume, as they stand now.
    virtual QList<SwitcherBinding> currentBindings() const = 0;
    /// A session watches for its modifiers' release (and Escape).
    virtual bool isWatching() const = 0;
};

/// The event source of a tap thread: it runs there until stopped and feeds every keyboard event to its sink.
class TapPort {
public:
    virtual ~TapPort() = default;
    /// The thread's loop; returns once stop() was called.
    virtual void run() = 0;
    /// Any thread, never blocks: makes run() return.
    virtual void stop() = 0;
    /// Any thread, never blocks: the core's bindings or its watch changed, so what the port consumes may too.
    virtual void wake() {}
};

}  // namespace qv::switcher
