#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QSet>
#include <QStringList>

#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

class RegistryEvent;
class WindowEvent;
struct WindowInfo;

/// The most-recently-used list of other applications' windows, with their Space, minimised and hidden
/// flags. It never talks to the window system itself: it changes only through its operations, and asks
/// its owner (the feeder) for a fresh listing through two callbacks.
///
/// Readers first call reseedIfNeeded(), then read windowsByRecentUse(). Main thread only.
///
/// A handle matches an entry when both have a window number and the numbers and owner processes are
/// equal (X11 reuses window numbers), or else when the handle has a token and owner process and token
/// are equal.
class WindowRegistry final {
public:
    using Callback = std::function<void()>;

    WindowRegistry() = default;
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    /// Most recently used first.
    const QList<RegisteredWindow>& windowsByRecentUse() const;
    QList<RegisteredWindow> windowsOnCurrentSpaceByRecentUse() const;
    /// The distinct non-empty bundle identifiers in order of first appearance.
    QStringList appsByRecentUse() const;

    const Callback& reseed() const;
    const Callback& closedWindowsCheck() const;
    bool needsSpaceReseed() const;
    /// Entries the last seed kept although the listing lacked them; a second miss drops them.
    const QSet<WindowHandle>& missedOnce() const;

    /// Replaces the callback; an empty one uninstalls it.
    void installReseed(Callback reseed);
    void installClosedWindowsCheck(Callback check);

    void markSpaceChanged();
    /// Runs the reseed callback when a Space change is pending (the flag stays set without a callback),
    /// then the closed-windows callback whenever one is installed.
    void reseedIfNeeded();

    /// Rebuilds the list from a fresh listing, keeping the existing order: known windows are refreshed
    /// in place, new ones go to the end. `hiddenPIDs` absent keeps each entry's hidden flag;
    /// `incompletePIDs` absent counts every process as possibly listed incompletely.
    void seed(const QList<WindowInfo>& listing, const std::optional<QSet<qint32>>& hiddenPIDs,
              const std::optional<QSet<qint32>>& incompletePIDs);

    void apply(const RegistryEvent& event);
    void apply(const WindowEvent& event);

    /// Removes the entries with these exact handles, also from missedOnce(). An empty set changes nothing.
    void removeClosed(const QSet<WindowHandle>& handles);
    /// Empties the list and missedOnce(); callbacks and the Space flag stay.
    void removeAll();

private:
    std::optional<qsizetype> index(const WindowHandle& handle) const;
    void setHidden(bool hidden, const QString& bundleID);
    std::optional<QString> bundleID(qint32 pid) const;
    void setMinimized(const WindowHandle& handle, bool minimized, const QString& eventName);
    void insertAtFront(const RegisteredWindow& window);
    void moveToFront(const WindowHandle& handle);
    void remove(const WindowHandle& handle);
    static QList<WindowInfo> deduplicated(const QList<WindowInfo>& listing);
    static void logUnmatched(const QString& eventName, const WindowHandle& handle);

    QList<RegisteredWindow> m_windowsByRecentUse;
    Callback m_reseed;
    Callback m_closedWindowsCheck;
    bool m_needsSpaceReseed = false;
    QSet<WindowHandle> m_missedOnce;
};

}  // namespace qv::windowkit
