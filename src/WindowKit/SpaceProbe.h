#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "WindowKit/SpaceMembership.h"

namespace qv::windowkit {

/// Tells whether a window lies on an active Space. Built over a platform interface that lists the
/// Spaces of a window and the Spaces shown now; without one it decides from the public signals the
/// caller supplies (the window list's on-screen flag and the title). A plain value, cheap to copy.
class SpaceProbe final {
public:
    /// The platform's Space interface. Either function may be called from any thread.
    struct PrivateAPI {
        /// The Spaces a window number is on; empty when the platform cannot tell.
        std::function<QList<quint64>(quint32 windowID)> spaces;
        /// The Spaces shown now.
        std::function<QSet<quint64>()> activeSpaces;
    };

    struct PublicSignals {
        bool isOnscreen = false;
        QString title;
        friend bool operator==(const PublicSignals&, const PublicSignals&) = default;
    };

    explicit SpaceProbe(std::optional<PrivateAPI> privateAPI = std::nullopt);

    bool usesPrivateAPI() const;
    /// Empty without the platform interface.
    QList<quint64> spaces(quint32 windowID) const;
    /// Empty without the platform interface.
    QSet<quint64> activeSpaces() const;

    /// With the platform interface: `none` for an empty Space list, `current` when it shares a Space
    /// with `activeSpaces`, `other` otherwise. Without it, `fallback` is called exactly once: on screen
    /// is `current`; off screen with a title that is not blank is `other`; otherwise `none`.
    SpaceMembership membership(quint32 windowID, const QSet<quint64>& activeSpaces,
                               const std::function<PublicSignals()>& fallback) const;

private:
    std::optional<PrivateAPI> m_api;
};

}  // namespace qv::windowkit
