#pragma once

#include <optional>

#include <QList>

#include "Switcher/EntryID.h"
#include "Switcher/SessionInput.h"
#include "Switcher/SessionOutput.h"
#include "Switcher/SwitcherEntry.h"
#include "Switcher/SwitcherMode.h"

namespace qv::switcher {

/// The decisions of one switching session, as a value: the owner feeds every input with the list it shows
/// (for a hotkey, the list freshly built for the binding's mode) and performs the output. The list is never
/// stored. No input fails: an index out of range, an input that does not apply and an entry of the wrong case
/// give `None` and change nothing. Closing keeps `selection`; the next session sets it anew.
class SwitcherSession final {
public:
    SwitcherSession() = default;

    SessionOutput handle(const SessionInput& input, const QList<SwitcherEntry>& entries);

    bool isOpen() const { return m_isOpen; }
    qsizetype selection() const { return m_selection; }
    /// None whenever the session is closed.
    std::optional<SwitcherMode> mode() const { return m_mode; }

    bool operator==(const SwitcherSession&) const = default;

private:
    SessionOutput handleHotkey(bool reverse, SwitcherMode mode, const QList<SwitcherEntry>& entries);
    SessionOutput start(bool reverse, SwitcherMode mode, const QList<SwitcherEntry>& entries);
    void close();

    bool m_isOpen = false;
    qsizetype m_selection = 0;
    std::optional<SwitcherMode> m_mode;
    /// Entries minimised from the panel in this session, in the order of the actions (repeats kept).
    QList<EntryID> m_minimizedByPanel;
};

}  // namespace qv::switcher
