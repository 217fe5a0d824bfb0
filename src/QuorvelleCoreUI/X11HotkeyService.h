#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QSet>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Keys/HotkeyServicing.h"
#include "QuorvelleCoreUI/X11KeyGrabs.h"

namespace qv::platform {
class XcbConnection;
}

namespace qv {

/// Global hot keys on X11: one passive key grab on the root window per claim and lock variant (with and
/// without Caps Lock and Num Lock), on a connection of its own watched from the main loop. A claim fires
/// once per press; key repeat (detected through XKB) does not fire again. After a keyboard mapping change
/// every grab is made again with the new Num Lock modifier. Every answer of the server is waited for within
/// the connection's reply bound. Main thread only.
class X11HotkeyService final : public QObject, public HotkeyServicing {
    Q_OBJECT
public:
    /// Connects to the display only at the first registration.
    explicit X11HotkeyService(QObject* parent = nullptr);
    /// Releases every grab and closes the connection.
    ~X11HotkeyService() override;

    /// Another client's grab of a combination (BadAccess) fails with registrationFailed(10); a display
    /// that cannot be reached, or a connection that broke, fails with the connection's error code (its loss
    /// logged once), and the next call connects again and grabs the claims held before anew; a grab the
    /// server does not confirm in time fails with registrationFailed(0).
    Expected<void, HotkeyError> registerClaims(const QList<HotkeyClaim>& claims, FireHandler onFire) override;
    void unregister(const QString& ownerID) override;
    const HotkeyRegistry& registry() const override { return m_registry; }

Q_SIGNALS:
    /// The keyboard mapping changed and the grabs were made again.
    void grabsRenewed();
    /// A held combination repeated and did not fire again.
    void repeatIgnored();

private:
    struct Registration {
        HotkeyClaim claim;
        X11KeyGrab grab;
        FireHandler onFire;
    };

    std::optional<qint32> connectIfNeeded();
    /// Closes the connection; the server has dropped its grabs.
    void closeConnection();
    /// Grabs every held claim on a new connection; a claim another client took meanwhile is logged.
    void grabAgain();
    X11GrabLink link() const;
    void handleEvent(const void* event);
    void onMappingChanged();
    void onConnectionLost();
    void keyPressed(quint8 keycode, quint16 state);
    void renewGrabs();
    void sync();

    std::unique_ptr<platform::XcbConnection> m_connection;
    qv::Subscription m_events;
    quint32 m_root = 0;
    quint8 m_xkbEventBase = 0;
    bool m_hasXkb = false;
    quint16 m_numLockMask = 0;
    /// A mapping change was seen; the grabs are renewed once the burst of events it came in is handled.
    bool m_mappingChanged = false;

    QList<Registration> m_registrations;
    HotkeyRegistry m_registry;
    /// Keys whose press was seen and whose release was not: a press of one of them is key repeat.
    QSet<quint8> m_down;
};

}  // namespace qv
