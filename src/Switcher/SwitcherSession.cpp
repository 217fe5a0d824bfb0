#include "Switcher/SwitcherSession.h"

#include <algorithm>

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::switcher {

namespace in = sessioninput;
namespace out = sessionoutput;

SessionOutput SwitcherSession::handle(const SessionInput& input, const QList<SwitcherEntry>& entries)
{
    const qsizetype n = entries.size();
    const auto valid = [n](qsizetype i) { return i >= 0 && i < n; };
    return std::visit(
        overloaded{
            [&](const in::Hotkey& h) -> SessionOutput { return handleHotkey(h.reverse, h.mode, entries); },
            [&](const in::Hover& h) -> SessionOutput {
                if (!m_isOpen || !valid(h.index))
                    return out::None{};
                m_selection = h.index;
                return out::Select{h.index};
            },
            [&](const in::Click& c) -> SessionOutput {
                if (!m_isOpen || !valid(c.index))
                    return out::None{};
                m_selection = c.index;
                close();
                return out::Activate{entries[c.index]};
            },
            [&](const in::Close& c) -> SessionOutput {
                if (!m_isOpen || !valid(c.index) || !entries[c.index].isWindow())
                    return out::None{};
                return out::CloseWindow{entries[c.index]};
            },
            [&](const in::Minimize& m) -> SessionOutput {
                if (m_isOpen && valid(m.index) && entries[m.index].isWindow())
                    m_minimizedByPanel.append(entries[m.index].id());
                return out::None{};
            },
            [&](const in::ModifierReleased&) -> SessionOutput {
                if (!m_isOpen)
                    return out::None{};
                if (n == 0) {
                    close();
                    return out::Dismiss{};
                }
                // The list may have shrunk since the last input.
                const qsizetype s = std::min(m_selection, n - 1);
                m_selection = s;
                const bool minimizedHere = m_minimizedByPanel.contains(entries[s].id());
                close();
                if (minimizedHere)
                    return out::Dismiss{};
                return out::Activate{entries[s]};
            },
            [&](const in::Escape&) -> SessionOutput {
                if (!m_isOpen)
                    return out::None{};
                close();
                return out::Dismiss{};
            },
        },
        input);
}

SessionOutput SwitcherSession::handleHotkey(bool reverse, SwitcherMode mode, const QList<SwitcherEntry>& entries)
{
    const qsizetype n = entries.size();
    if (!m_isOpen || m_mode != mode)
        return start(reverse, mode, entries);
    if (n == 0) {
        close();
        return out::Dismiss{};
    }
    const qsizetype step = reverse ? n - 1 : 1;
    m_selection = (std::min(m_selection, n - 1) + step) % n;
    return out::Select{m_selection};
}

SessionOutput SwitcherSession::start(bool reverse, SwitcherMode mode, const QList<SwitcherEntry>& entries)
{
    const qsizetype n = entries.size();
    if (n == 0) {
        if (!m_isOpen)
            return out::None{};
        close();
        return out::Dismiss{};
    }
    if (n == 1) {
        m_selection = 0;
        close();
        return out::Activate{entries[0]};
    }
    m_isOpen = true;
    m_mode = mode;
    m_minimizedByPanel.clear();
    m_selection = reverse ? n - 1 : 1;
    return out::ShowPanel{entries, m_selection};
}

void SwitcherSession::close()
{
    m_isOpen = false;
    m_mode.reset();
    m_minimizedByPanel.clear();
}

}  // namespace qv::switcher
