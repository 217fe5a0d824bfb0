#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QSize>

#include "PlatformX11/XcbConnection.h"
#include "WindowKitX11/X11Atom.h"

namespace qv::windowkit {

/// The window layer's own connection: the platform's connection with the atoms the layer speaks interned, the
/// root window's structure and property events and the RandR screen events selected, and the extensions the
/// layer reads asked for once.
///
/// The set-up's questions are asked once and awaited within one reply bound; a busy server (a login, a loaded
/// machine) may answer some later. Those answers are taken whenever they come, from the main loop: until then an
/// atom is 0 and an extension counts as absent, and once the last has come `completed` is announced, so that what
/// was worked out without them can be worked out again.
class X11WindowConnection final : public platform::XcbConnection {
    Q_OBJECT

public:
    /// Connects to `displayName` (the DISPLAY of the environment when empty) and sets up within one reply bound; the
    /// answers that miss it are taken later. Null when the display cannot be reached.
    static std::unique_ptr<X11WindowConnection> open(const QByteArray& displayName = {});
    /// The same over a connection made elsewhere, which it takes over (and closes on failure).
    static std::unique_ptr<X11WindowConnection> adopt(xcb_connection_t* connection, int screenNumber = 0);

    /// The root window's size in pixels, kept current from its ConfigureNotify events.
    QSize rootSize() const { return m_rootSize; }
    quint32 atom(X11Atom atom) const { return m_atoms[static_cast<std::size_t>(atom)]; }
    /// The first event code of RandR; absent without the extension.
    std::optional<quint8> randrEventBase() const { return m_randrEventBase; }
    /// Whether X-Resource 1.2 (client pids from the server) is available.
    bool hasClientIds() const { return m_hasClientIds; }
    /// Whether RandR 1.5 monitors can be asked for.
    bool hasMonitors() const { return m_hasMonitors; }
    /// Whether every answer of the set-up has come (the atoms, the extensions and their versions) and, when late,
    /// has been announced.
    bool isComplete() const { return m_complete; }

Q_SIGNALS:
    /// The set-up's last late answer came: atoms and extensions are all known now. Emitted once, from the main
    /// loop, only by a connection that was not complete when it was opened.
    void completed();

protected:
    void eventRead(const xcb_generic_event_t& event) override;

private:
    X11WindowConnection(xcb_connection_t* connection, const xcb_screen_t* screen);
    bool setUp();
    /// Asks the extensions' versions, once their data is in.
    void askVersions();
    /// One set-up answer came (or was found missing for good).
    void answered();

    QSize m_rootSize;
    std::array<quint32, kX11AtomCount> m_atoms{};
    std::optional<quint8> m_randrEventBase;
    bool m_hasClientIds = false;
    bool m_hasMonitors = false;
    /// Set-up answers still to come.
    int m_due = 0;
    bool m_complete = false;
    bool m_opened = false;
};

}  // namespace qv::windowkit
