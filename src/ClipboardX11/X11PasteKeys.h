#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <QByteArray>
#include <QObject>

#include "Clipboard/Paster.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::platform {
class XcbConnection;
}

namespace qv::clipboard {

/// The paste shortcut on X11: Control and the key that yields "v" in the user's layout, pressed and released
/// through XTest on a connection of its own. Main thread only.
class X11PasteKeys final : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 keysymV = 0x0076;
    static constexpr quint32 keysymControlL = 0xffe3;
    static constexpr std::chrono::milliseconds defaultModifierWait{1000};

    /// The core keyboard mapping: `perKeycode` keysyms for each key from `firstKeycode` on.
    struct KeyboardMapping {
        quint8 firstKeycode = 8;
        int perKeycode = 0;
        std::span<const quint32> keysyms;
    };

    /// Connects to `displayName` (the DISPLAY of the environment when empty); fails without XTest or XKB.
    [[nodiscard]] static Expected<std::shared_ptr<X11PasteKeys>, QString> open(const QByteArray& displayName = {});
    ~X11PasteKeys() override;
    X11PasteKeys(const X11PasteKeys&) = delete;
    X11PasteKeys& operator=(const X11PasteKeys&) = delete;

    /// Modifiers held down or latched now other than Control, as X modifier masks; locked ones do not count.
    /// None when the server did not answer.
    std::optional<quint16> heldModifiers();
    /// Down: Control, then the key of "v"; up: the same keys in reverse order. Nothing when a key is missing.
    void post(bool keyDown);

    /// Runs `work` once no modifier but Control is held, polling until `bound` runs out; then drops it.
    void whenModifiersReleased(std::chrono::milliseconds bound, std::function<void()> work);

    /// The production keystroke: the shortcut after `delay` seconds, once the user's modifiers are released,
    /// to the window that was active when it was asked for.
    static std::shared_ptr<CGEventKeystroke> keystroke(double delay, std::shared_ptr<X11PasteKeys> keys,
                                                       std::function<bool()> isTrusted,
                                                       CGEventKeystroke::FrontmostLookup frontmost,
                                                       std::chrono::milliseconds modifierWait = defaultModifierWait);

    /// The same over keys of its own on `displayName` (the DISPLAY of the environment when empty); without XTest
    /// or XKB the shortcut is never sent, as without trust, and that is logged once here.
    static std::shared_ptr<CGEventKeystroke> systemKeystroke(double delay, std::function<bool()> isTrusted,
                                                             CGEventKeystroke::FrontmostLookup frontmost,
                                                             const QByteArray& displayName = {});

    /// The key that yields `keysym` at the first level of `group`, else at any position of the mapping; the core
    /// mapping holds groups 1 and 2 in columns 0-1 and 2-3. Pure.
    static std::optional<quint8> keycodeFor(quint32 keysym, const KeyboardMapping& mapping, int group);
    /// The held modifiers that block a paste from the XKB state's depressed and latched masks. Pure.
    static quint16 blockingModifiers(quint16 depressed, quint16 latched);

Q_SIGNALS:
    /// A paste waits for the user to release these modifiers; once per paste.
    void waitingForModifiers(quint16 held);
    /// The modifiers stayed held until the wait ran out: the paste was dropped.
    void modifierWaitExpired();
    /// Both keys went up again.
    void shortcutPosted();

private:
    explicit X11PasteKeys(std::unique_ptr<platform::XcbConnection> connection);
    void pollModifiers(std::chrono::steady_clock::time_point deadline, bool told, std::function<void()> work);

    std::unique_ptr<platform::XcbConnection> m_connection;
    /// Keys pressed by the last down, released by the next up.
    std::optional<std::pair<quint8, quint8>> m_down;
};

}  // namespace qv::clipboard
