#pragma once

#include <optional>

#include <QHash>
#include <QSet>

#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

/// The window service's token table: every managed client window gets an integer token, the `axToken` of its
/// handles, the first time it is met, and keeps it until it leaves the client list or is forgotten. Tokens come
/// from a counter that starts at 0 and never reuses a value, so a window that vanishes and comes back gets a new
/// handle.
///
/// On X11 a managed client window is both the list entry and the element: the element a token stands for is the
/// window's own number. X11 reuses window numbers across clients, so a window is keyed by its number and its
/// owner's pid, and binding a number to a new owner drops the stale key of the old one.
class WindowTokens final {
public:
    struct Key {
        qint32 pid = 0;
        quint32 window = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    /// The window's token, issued now when it has none; binds the window as the token's element.
    qint64 token(const Key& key);
    /// The window a token stands for.
    std::optional<quint32> element(qint64 token) const;
    /// The handle last issued for a window, when it belongs to `pid`. Issues nothing.
    std::optional<WindowHandle> knownHandle(quint32 window, qint32 pid) const;
    /// The owner of the window's current token; absent when it has none.
    std::optional<qint32> ownerOf(quint32 window) const;
    /// The owners of every window that holds a token.
    QSet<qint32> owners() const;
    /// Forgets a window's token altogether.
    void discard(const Key& key);
    /// Forgets the handle's token; nothing for a handle without one.
    void forget(const WindowHandle& handle);
    /// Forgets every token of a process.
    void forgetAll(qint32 pid);
    /// Forgets every window not in `keeping`.
    void prune(const QSet<Key>& keeping);

    qsizetype count() const { return m_tokenByWindow.size(); }

private:
    void unbind(qint64 token);

    QHash<qint64, quint32> m_elementByToken;
    QHash<Key, qint64> m_tokenByWindow;
    QHash<quint32, WindowHandle> m_handleByElement;
    QHash<qint64, Key> m_keyByToken;
    qint64 m_nextToken = 0;
};

size_t qHash(const WindowTokens::Key& key, size_t seed = 0) noexcept;

}  // namespace qv::windowkit
