#include "WindowKitX11/WindowTokens.h"

namespace qv::windowkit {

size_t qHash(const WindowTokens::Key& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.pid, key.window);
}

qint64 WindowTokens::token(const Key& key)
{
    if (const auto it = m_tokenByWindow.constFind(key); it != m_tokenByWindow.cend())
        return *it;
    // The number now belongs to another client: the old owner's key is stale.
    if (const auto stale = m_handleByElement.constFind(key.window);
        stale != m_handleByElement.cend() && stale->ownerPID != key.pid)
        discard(Key{stale->ownerPID, key.window});
    const qint64 token = m_nextToken++;
    m_tokenByWindow.insert(key, token);
    m_keyByToken.insert(token, key);
    m_elementByToken.insert(token, key.window);
    m_handleByElement.insert(key.window, WindowHandle(key.window, key.pid, token));
    return token;
}

std::optional<quint32> WindowTokens::element(qint64 token) const
{
    if (token == WindowHandle::noAXElement)
        return std::nullopt;
    if (const auto it = m_elementByToken.constFind(token); it != m_elementByToken.cend())
        return *it;
    return std::nullopt;
}

std::optional<WindowHandle> WindowTokens::knownHandle(quint32 window, qint32 pid) const
{
    const auto it = m_handleByElement.constFind(window);
    if (it == m_handleByElement.cend() || it->ownerPID != pid)
        return std::nullopt;
    return *it;
}

std::optional<qint32> WindowTokens::ownerOf(quint32 window) const
{
    const auto it = m_handleByElement.constFind(window);
    if (it == m_handleByElement.cend())
        return std::nullopt;
    return it->ownerPID;
}

QSet<qint32> WindowTokens::owners() const
{
    QSet<qint32> pids;
    for (auto it = m_tokenByWindow.cbegin(); it != m_tokenByWindow.cend(); ++it)
        pids.insert(it.key().pid);
    return pids;
}

void WindowTokens::unbind(qint64 token)
{
    const auto element = m_elementByToken.constFind(token);
    if (element == m_elementByToken.cend())
        return;
    const quint32 window = *element;
    m_elementByToken.erase(element);
    if (const auto handle = m_handleByElement.constFind(window);
        handle != m_handleByElement.cend() && handle->axToken == token)
        m_handleByElement.erase(handle);
}

void WindowTokens::discard(const Key& key)
{
    const auto it = m_tokenByWindow.constFind(key);
    if (it == m_tokenByWindow.cend())
        return;
    const qint64 token = *it;
    m_tokenByWindow.erase(it);
    m_keyByToken.remove(token);
    unbind(token);
}

void WindowTokens::forget(const WindowHandle& handle)
{
    if (handle.axToken == WindowHandle::noAXElement)
        return;
    unbind(handle.axToken);
    if (const auto key = m_keyByToken.constFind(handle.axToken); key != m_keyByToken.cend()) {
        m_tokenByWindow.remove(*key);
        m_keyByToken.erase(key);
    }
}

void WindowTokens::forgetAll(qint32 pid)
{
    const QList<Key> keys = m_tokenByWindow.keys();
    for (const Key& key : keys) {
        if (key.pid == pid)
            discard(key);
    }
}

void WindowTokens::prune(const QSet<Key>& keeping)
{
    const QList<Key> keys = m_tokenByWindow.keys();
    for (const Key& key : keys) {
        if (!keeping.contains(key))
            discard(key);
    }
}

}  // namespace qv::windowkit
