#include "WindowKit/WindowRegistry.h"

#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "WindowKit/Geometry.h"
#include "WindowKit/RegistryEvent.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowInfo.h"

namespace qv::windowkit {
namespace {

bool sameNumberedWindow(const WindowHandle& a, const WindowHandle& b)
{
    // X11 hands window numbers out again: a number alone does not name a window across processes.
    return a.id && b.id && *a.id == *b.id && a.ownerPID == b.ownerPID;
}

bool sameElement(const WindowHandle& a, const WindowHandle& b)
{
    return a.axToken != WindowHandle::noAXElement && a.ownerPID == b.ownerPID && a.axToken == b.axToken;
}

}  // namespace

const QList<RegisteredWindow>& WindowRegistry::windowsByRecentUse() const
{
    return m_windowsByRecentUse;
}

QList<RegisteredWindow> WindowRegistry::windowsOnCurrentSpaceByRecentUse() const
{
    QList<RegisteredWindow> out;
    for (const auto& window : m_windowsByRecentUse)
        if (window.isOnCurrentSpace)
            out.append(window);
    return out;
}

QStringList WindowRegistry::appsByRecentUse() const
{
    QStringList out;
    for (const auto& window : m_windowsByRecentUse)
        if (!window.appBundleID.isEmpty() && !out.contains(window.appBundleID))
            out.append(window.appBundleID);
    return out;
}

const WindowRegistry::Callback& WindowRegistry::reseed() const
{
    return m_reseed;
}

const WindowRegistry::Callback& WindowRegistry::closedWindowsCheck() const
{
    return m_closedWindowsCheck;
}

bool WindowRegistry::needsSpaceReseed() const
{
    return m_needsSpaceReseed;
}

const QSet<WindowHandle>& WindowRegistry::missedOnce() const
{
    return m_missedOnce;
}

void WindowRegistry::installReseed(Callback reseed)
{
    m_reseed = std::move(reseed);
}

void WindowRegistry::installClosedWindowsCheck(Callback check)
{
    m_closedWindowsCheck = std::move(check);
}

void WindowRegistry::markSpaceChanged()
{
    m_needsSpaceReseed = true;
}

void WindowRegistry::reseedIfNeeded()
{
    QV_ASSERT_MAIN_THREAD();
    // Copies: a callback may install another one while it runs.
    if (m_needsSpaceReseed && m_reseed) {
        m_needsSpaceReseed = false;
        const Callback reseed = m_reseed;
        reseed();
    }
    if (m_closedWindowsCheck) {
        const Callback check = m_closedWindowsCheck;
        check();
    }
}

void WindowRegistry::seed(const QList<WindowInfo>& listing, const std::optional<QSet<qint32>>& hiddenPIDs,
                          const std::optional<QSet<qint32>>& incompletePIDs)
{
    QV_ASSERT_MAIN_THREAD();
    QList<RegisteredWindow> fresh;
    for (const WindowInfo& info : deduplicated(listing))
        fresh.append(RegisteredWindow::fromInfo(info));

    QList<RegisteredWindow> result;
    result.reserve(m_windowsByRecentUse.size() + fresh.size());
    QSet<WindowHandle> newlyMissed;
    for (const RegisteredWindow& old : m_windowsByRecentUse) {
        const auto found = std::find_if(fresh.begin(), fresh.end(), [&old](const RegisteredWindow& candidate) {
            return sameNumberedWindow(candidate.handle, old.handle) || sameElement(candidate.handle, old.handle);
        });
        if (found != fresh.end()) {
            RegisteredWindow refreshed = *found;
            fresh.erase(found);
            refreshed.isHiddenApp = hiddenPIDs ? hiddenPIDs->contains(refreshed.handle.ownerPID) : old.isHiddenApp;
            result.append(refreshed);
            continue;
        }
        const bool hasElement = old.handle.axToken != WindowHandle::noAXElement;
        if (old.isMinimized && hasElement) {
            // Minimised windows are often missing from listings; they stay whatever the listing says.
            result.append(old);
        } else if (incompletePIDs && !incompletePIDs->contains(old.handle.ownerPID)) {
            // Its process was listed completely: the window is gone.
        } else if (m_missedOnce.contains(old.handle)) {
            // Second miss in a row.
        } else if (hasElement) {
            newlyMissed.insert(old.handle);
            result.append(old);
        }
    }
    if (hiddenPIDs)
        for (RegisteredWindow& window : fresh)
            window.isHiddenApp = hiddenPIDs->contains(window.handle.ownerPID);
    // Windows seen for the first time go to the end of the most-recently-used order.
    result.append(fresh);

    m_windowsByRecentUse = std::move(result);
    m_missedOnce = std::move(newlyMissed);
}

void WindowRegistry::apply(const RegistryEvent& event)
{
    QV_ASSERT_MAIN_THREAD();
    using E = RegistryEvent;
    std::visit(qv::overloaded{
                   [this](const E::WindowCreated& e) { insertAtFront(e.window); },
                   [this](const E::WindowDestroyed& e) { remove(e.handle); },
                   [this](const E::Minimized& e) { setMinimized(e.handle, true, QStringLiteral("minimized")); },
                   [this](const E::Deminimized& e) { setMinimized(e.handle, false, QStringLiteral("deminimized")); },
                   [this](const E::TitleChanged& e) {
                       if (const auto i = index(e.handle))
                           m_windowsByRecentUse[*i].title = e.title;
                   },
                   [this](const E::FrameChanged& e) {
                       if (const auto i = index(e.handle))
                           m_windowsByRecentUse[*i].frame = e.frame;
                   },
                   [this](const E::Focused& e) { moveToFront(e.handle); },
                   [this](const E::AppHidden& e) { setHidden(true, e.bundleID); },
                   [this](const E::AppUnhidden& e) { setHidden(false, e.bundleID); },
                   [this](const E::AppActivated& e) {
                       if (e.bundleID.isEmpty())
                           return;
                       const auto it =
                           std::find_if(m_windowsByRecentUse.cbegin(), m_windowsByRecentUse.cend(),
                                        [&e](const RegisteredWindow& w) { return w.appBundleID == e.bundleID; });
                       if (it != m_windowsByRecentUse.cend())
                           m_windowsByRecentUse.move(it - m_windowsByRecentUse.cbegin(), 0);
                   },
                   [this](const E::SpaceChanged& e) {
                       QSet<qsizetype> onCurrent;
                       for (const WindowHandle& handle : e.onCurrentSpace)
                           if (const auto i = index(handle))
                               onCurrent.insert(*i);
                       for (qsizetype i = 0; i < m_windowsByRecentUse.size(); ++i)
                           m_windowsByRecentUse[i].isOnCurrentSpace = onCurrent.contains(i);
                   },
               },
               event.variant());
}

void WindowRegistry::apply(const WindowEvent& event)
{
    QV_ASSERT_MAIN_THREAD();
    using E = WindowEvent;
    std::visit(qv::overloaded{
                   [this](const E::Created& e) { insertAtFront(RegisteredWindow::fromInfo(e.info)); },
                   [this](const E::Destroyed& e) { remove(e.handle); },
                   [this](const E::Minimized& e) { setMinimized(e.handle, true, QStringLiteral("minimized")); },
                   [this](const E::Deminimized& e) { setMinimized(e.handle, false, QStringLiteral("deminimized")); },
                   [this](const E::TitleChanged& e) {
                       if (const auto i = index(e.handle))
                           m_windowsByRecentUse[*i].title = e.title;
                   },
                   [this](const E::Focused& e) { moveToFront(e.handle); },
                   [this](const E::AppTerminated& e) {
                       m_windowsByRecentUse.removeIf(
                           [pid = e.pid](const RegisteredWindow& w) { return w.handle.ownerPID == pid; });
                   },
                   [this](const E::AppHidden& e) {
                       if (const auto bundle = bundleID(e.pid))
                           setHidden(true, *bundle);
                   },
                   [this](const E::AppUnhidden& e) {
                       if (const auto bundle = bundleID(e.pid))
                           setHidden(false, *bundle);
                   },
                   // Frames are re-read by the feeder after a pause; the rest says nothing about entries.
                   [](const E::Moved&) {},
                   [](const E::Resized&) {},
                   [](const E::AppLaunched&) {},
                   [](const E::SpaceChanged&) {},
                   [](const E::ScreensChanged&) {},
               },
               event.variant());
}

void WindowRegistry::removeClosed(const QSet<WindowHandle>& handles)
{
    if (handles.isEmpty())
        return;
    m_windowsByRecentUse.removeIf([&handles](const RegisteredWindow& w) { return handles.contains(w.handle); });
    m_missedOnce.subtract(handles);
}

void WindowRegistry::removeAll()
{
    m_windowsByRecentUse.clear();
    m_missedOnce.clear();
}

std::optional<qsizetype> WindowRegistry::index(const WindowHandle& handle) const
{
    const auto& list = m_windowsByRecentUse;
    if (handle.id) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (sameNumberedWindow(list[i].handle, handle))
                return i;
    }
    if (handle.axToken != WindowHandle::noAXElement) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (sameElement(handle, list[i].handle))
                return i;
    }
    return std::nullopt;
}

void WindowRegistry::setHidden(bool hidden, const QString& bundleID)
{
    if (bundleID.isEmpty())
        return;
    for (RegisteredWindow& window : m_windowsByRecentUse)
        if (window.appBundleID == bundleID)
            window.isHiddenApp = hidden;
}

std::optional<QString> WindowRegistry::bundleID(qint32 pid) const
{
    for (const RegisteredWindow& window : m_windowsByRecentUse)
        if (window.handle.ownerPID == pid && !window.appBundleID.isEmpty())
            return window.appBundleID;
    return std::nullopt;
}

void WindowRegistry::setMinimized(const WindowHandle& handle, bool minimized, const QString& eventName)
{
    if (const auto i = index(handle))
        m_windowsByRecentUse[*i].isMinimized = minimized;
    else
        logUnmatched(eventName, handle);
}

void WindowRegistry::insertAtFront(const RegisteredWindow& window)
{
    remove(window.handle);
    m_windowsByRecentUse.prepend(window);
}

void WindowRegistry::moveToFront(const WindowHandle& handle)
{
    if (const auto i = index(handle))
        m_windowsByRecentUse.move(*i, 0);
}

void WindowRegistry::remove(const WindowHandle& handle)
{
    if (const auto i = index(handle))
        m_windowsByRecentUse.removeAt(*i);
}

QList<WindowInfo> WindowRegistry::deduplicated(const QList<WindowInfo>& listing)
{
    // One window may come twice: from the window list only (a number, no token) and from its element
    // only (a token, no number). Merge the two into the earlier position.
    const auto complementary = [](const WindowHandle& a, const WindowHandle& b) {
        if (a.id.has_value() == b.id.has_value())
            return false;
        const WindowHandle& listed = a.id ? a : b;
        const WindowHandle& element = a.id ? b : a;
        return listed.axToken == WindowHandle::noAXElement && element.axToken != WindowHandle::noAXElement;
    };
    QList<WindowInfo> out;
    out.reserve(listing.size());
    for (const WindowInfo& incoming : listing) {
        const auto twin = std::find_if(out.begin(), out.end(), [&](const WindowInfo& earlier) {
            return earlier.handle.ownerPID == incoming.handle.ownerPID
                   && (earlier.title == incoming.title || earlier.title.isEmpty() || incoming.title.isEmpty())
                   && geometry::sameRect(earlier.frame, incoming.frame)
                   && complementary(earlier.handle, incoming.handle);
        });
        if (twin == out.end()) {
            out.append(incoming);
            continue;
        }
        const WindowInfo& listed = twin->handle.id ? *twin : incoming;
        WindowInfo merged = twin->handle.id ? incoming : *twin;
        merged.handle.id = listed.handle.id;
        if (merged.title.isEmpty())
            merged.title = listed.title;
        if (!merged.bundleID)
            merged.bundleID = listed.bundleID;
        *twin = std::move(merged);
    }
    return out;
}

void WindowRegistry::logUnmatched(const QString& eventName, const WindowHandle& handle)
{
    qCInfo(lcWindowKit).noquote() << QStringLiteral("%1 sem janela registrada: pid=%2 id=%3 tok=%4")
                                         .arg(eventName)
                                         .arg(handle.ownerPID)
                                         .arg(handle.id ? QString::number(*handle.id) : QStringLiteral("nil"))
                                         .arg(handle.axToken);
}

}  // namespace qv::windowkit
