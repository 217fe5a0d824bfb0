#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include <QHash>
#include <QList>
#include <QString>

#include "Phones/CameraDevice.h"
#include "Phones/CameraDriver.h"

namespace qv::phones {

/// The names of the catalogue's items as the last snapshot knew them, by item identity, so that a change message
/// that only repeats what is known is told from a real change. Before the first snapshot every message counts.
/// An item is known by its object; a remembered object that no longer lives is no longer known, so a new item
/// that happens to take a gone item's address is new.
class KnownCatalogItems final {
public:
    struct Named {
        CameraDeviceItemPtr item;
        std::optional<QString> name;  ///< none counts as the empty text
    };

    bool isPrimed() const { return m_primed; }
    void replace(const QList<Named>& items);
    /// True when an unknown item was added; known ones keep their names.
    bool added(const QList<Named>& items);
    bool removed(const QList<CameraDeviceItemPtr>& items);
    /// True when an item is new or its name differs.
    bool renamed(const QList<Named>& items);

private:
    struct Known {
        std::weak_ptr<CameraDeviceItem> item;
        QString name;
    };
    /// The entry of this very object; none for an unknown one or one whose remembered object is gone.
    Known* find(const CameraDeviceItemPtr& item);

    QHash<const CameraDeviceItem*, Known> m_names;
    bool m_primed = false;
};

/// The camera driver of a USB phone over one `CameraDevice`: it opens the device's session and waits for its
/// complete catalogue (polling every 50 ms up to 60 s; an access restriction is tolerated for 2 s), keeps the
/// catalogue's readiness, generation and staleness, tells real changes from repeated notices, emits five events,
/// and downloads, thumbnails and deletes catalogue items and passes PTP commands through.
///
/// One mutex guards its state, held only for short reads and updates, never while calling the device, waiting,
/// logging or calling the event handler. Events are emitted on the thread of their cause; a handler may call back
/// into the driver. Device completions hold the driver weakly.
class ICCameraDriver final : public CameraDriver,
                             public CameraDeviceDelegate,
                             public std::enable_shared_from_this<ICCameraDriver> {
    struct Private {};

public:
    using PhoneError = phonescore::PhoneError;

    struct AccessRestriction {
        bool restricted = false;
        bool operator==(const AccessRestriction&) const = default;
    };
    struct CatalogReady {
        qsizetype fileCount = 0;
        bool operator==(const CatalogReady&) const = default;
    };
    struct CatalogChanged {
        bool operator==(const CatalogChanged&) const = default;
    };
    struct Removed {
        bool operator==(const Removed&) const = default;
    };
    /// The device could not be opened, for a reason the user can act on.
    struct Unreadable {
        phonescore::PhoneAccessProblem problem = phonescore::PhoneAccessProblem::unreadable;
        bool operator==(const Unreadable&) const = default;
    };
    using Event = std::variant<AccessRestriction, CatalogReady, CatalogChanged, Removed, Unreadable>;
    using EventHandler = std::function<void(const Event&)>;

    static constexpr std::chrono::seconds readyTimeout{60};
    static constexpr std::chrono::seconds lockedGrace{2};
    static constexpr std::chrono::milliseconds pollInterval{50};
    static constexpr std::chrono::seconds settlingWindow{3};
    static constexpr int maxAncestors = 256;

    /// Becomes the device's delegate. `now` and `pause` measure and spend the open's waits.
    static std::shared_ptr<ICCameraDriver> make(std::shared_ptr<CameraDevice> device, SteadyNow now = systemSteadyNow(),
                                                CameraPause pause = systemCameraPause());
    ICCameraDriver(Private, std::shared_ptr<CameraDevice> device, SteadyNow now, CameraPause pause);

    void setOnEvent(EventHandler handler);
    /// Asks for a fresh catalogue: the session is closed and opened again, or, without a session, the catalogue
    /// is marked stale for the next open.
    void refreshCatalog();

    // ---- CameraDriver
    Expected<void, PhoneError> openSession(std::stop_token stop) override;
    void closeSession(std::stop_token stop) override;
    bool isCatalogReady() const override;
    qint64 catalogGeneration() const override;
    bool isCatalogStale() const override;
    /// Identifiers from 0 in walk order, valid until the next snapshot, close or removal.
    QList<CameraItemSnapshot> snapshot(std::stop_token stop) override;
    bool canDeleteOneFile() const override;
    bool canAcceptPTPCommands() const override;
    Expected<void, PhoneError> download(qint64 item, const QString& folder, const QString& fileName,
                                        std::stop_token stop) override;
    Expected<std::optional<QByteArray>, PhoneError> thumbnail(qint64 item, int maxPixelSize,
                                                              std::stop_token stop) override;
    Expected<void, PhoneError> delete_(qint64 item, std::stop_token stop) override;
    Expected<PTPReply, PhoneError> sendPTP(const QByteArray& command, const std::optional<QByteArray>& outData,
                                           std::stop_token stop) override;

    // ---- CameraDeviceDelegate
    void deviceDidBecomeReadyWithCompleteContentCatalog(qsizetype mediaFileCount) override;
    void cameraDeviceDidEnableAccessRestriction() override;
    void cameraDeviceDidRemoveAccessRestriction() override;
    void didRemoveDevice() override;
    void deviceDidCloseSession(const std::optional<CameraDeviceError>& error) override;
    void cameraDeviceDidAddItems(const QList<CameraDeviceItemPtr>& items) override;
    void cameraDeviceDidRemoveItems(const QList<CameraDeviceItemPtr>& items) override;
    void cameraDeviceDidRenameItems(const QList<CameraDeviceItemPtr>& items) override;
    void cameraDeviceDidChangeCapability() override;
    void deviceCouldNotOpen(phonescore::PhoneAccessProblem problem) override;

private:
    enum class Change { added, removed, renamed };

    void openCompleted(const std::optional<CameraDeviceError>& error);
    void refetch(bool onlyIfEmpty);
    void itemsChanged(const QList<CameraDeviceItemPtr>& items, Change change);
    void emitEvent(const Event& event);
    CameraDevice::Done openCompletion();
    /// The item of an identifier of the last snapshot.
    CameraDeviceItemPtr itemOf(qint64 id) const;
    /// The error a failed request reports: `disconnected` once the phone is gone.
    PhoneError failureOf(const CameraDeviceError& error) const;

    const std::shared_ptr<CameraDevice> m_device;
    const SteadyNow m_now;
    const CameraPause m_pause;

    mutable std::mutex m_mutex;
    bool m_sessionRequested = false;
    bool m_ready = false;
    bool m_removed = false;
    std::optional<PhoneError> m_openFailure;
    std::optional<SteadyClock::time_point> m_restrictedSince;
    QHash<qint64, CameraDeviceItemPtr> m_items;
    std::optional<qsizetype> m_lastCatalogCount;
    qint64 m_generation = 0;
    bool m_stale = false;
    bool m_refetching = false;
    bool m_refetchClosePending = false;
    std::optional<SteadyClock::time_point> m_lastItemChange;
    KnownCatalogItems m_known;
    EventHandler m_onEvent;
};

}  // namespace qv::phones
