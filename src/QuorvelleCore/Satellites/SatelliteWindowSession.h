#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv {

class KeyValueStore;

/// The windows of a document application, saved when it quits and taken back once at its next launch,
/// so that a relaunch by the agent brings the same windows back. Stored as JSON under "satellite.windowSession"
/// in the application's own defaults domain.
struct SatelliteWindowSession {
    struct Window {
        std::optional<QUrl> url;      ///< none for an untitled document
        std::optional<QRectF> frame;  ///< the holding window's frame in screen coordinates
        qint64 group = 0;             ///< entries of one window (its tabs) share a number: 0, 1, 2... by first entry
        bool isSelected = false;      ///< the selected tab of its window
        std::optional<QUuid> id;      ///< the document's unsaved draft, where the application keeps drafts

        bool operator==(const Window&) const = default;
        QJsonObject toJson() const;
        static json::Decoded<Window> fromJson(const QJsonValue& value);
    };

    static inline const QString restoreArgument = QStringLiteral("--qv-restore-windows");
    static inline const QString defaultsKey = QStringLiteral("satellite.windowSession");
    static constexpr std::chrono::seconds maximumAge{600};
    /// A session saved up to this far in the future (another clock) still counts as fresh.
    static constexpr std::chrono::seconds maximumFutureSkew{60};

    QList<Window> windows;
    WallClock::time_point savedAt;

    bool operator==(const SatelliteWindowSession&) const = default;
    QJsonObject toJson() const;
    static json::Decoded<SatelliteWindowSession> fromJson(const QJsonValue& value);

    /// The stored bytes, or none when a frame or the time is not a finite number.
    std::optional<QByteArray> encoded() const;
    /// Replaces the stored session; an unencodable session writes nothing and keeps the old value.
    void save(KeyValueStore& defaults) const;

    /// Consumes the stored session (removed before it is decoded, so it is used at most once) and returns
    /// it when the launch asked for a restore and it is fresh, or, without that request, only when
    /// `ordinaryLaunchUse` is true, whatever its age.
    static std::optional<SatelliteWindowSession> forLaunch(const QStringList& arguments, KeyValueStore& defaults,
                                                           WallClock::time_point now, bool ordinaryLaunchUse);
    /// The restore branch alone: consumes the stored session and returns it when fresh.
    static std::optional<SatelliteWindowSession> take(KeyValueStore& defaults, WallClock::time_point now);
    /// One argument is exactly `restoreArgument`.
    static bool isRequested(const QStringList& arguments);
    /// -60 s <= now - savedAt <= 600 s.
    static bool isFresh(WallClock::time_point savedAt, WallClock::time_point now);

    /// The entries split by group number, groups in order of first appearance.
    QList<QList<Window>> groups() const;
};

}  // namespace qv
