#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include <QByteArray>
#include <QFuture>
#include <QString>

#include "PhonesCore/ItemIdentityTable.h"
#include "PhonesCore/PhoneSession.h"
#include "PhonesCore/ThumbnailQueue.h"
#include "PhonesXPC/PhoneItemDTO.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phones {

/// Which names may have a thumbnail and how the phone's image data becomes one. Given by the caller so that this
/// library stays free of the image layer: production passes `phonescore::ThumbnailRenderer`.
struct ThumbnailRendering {
    std::function<bool(const QString& name)> hasThumbnail;
    std::function<std::optional<QByteArray>(const QByteArray& data, qint64 maxPixelSize)> render;

    /// No file has a thumbnail: for phones whose thumbnails nobody asks for (tests, qvctl).
    static ThumbnailRendering none()
    {
        return {[](const QString&) { return false; },
                [](const QByteArray&, qint64) { return std::optional<QByteArray>(); }};
    }
};

/// One attached phone as the phone file domain sees it: the only place where the domain's item identifiers meet
/// phone paths. Every listing, transfer and change runs on the phone's session; records carry the phone's current
/// capabilities; the identifier table is handed to `persist` whenever it changed.
///
/// Thread-safe: operations block (run them on the I/O pool) and may overlap. One mutex guards the table and the
/// copy last persisted and is never held across a session call, so two operations of one phone interleave only at
/// their device calls; each resolves its identifiers before its device call and applies its table change after it.
/// Persist calls are ordered so that an older table never overwrites a newer one.
class PhoneDomain final {
public:
    using Capabilities = std::function<phonescore::PhoneCapabilities()>;
    /// Any thread; the domain never learns whether the write succeeded.
    using Persist = std::function<void(const phonescore::ItemIdentityTable& table)>;
    template <class T>
    using Result = Expected<T, phonescore::PhoneError>;

    /// A record with the path it stands for.
    struct Placed {
        phonesxpc::PhoneItemDTO record;
        phonescore::PhonePath path;
    };

    static constexpr qint64 kMaxPendingThumbnails = 128;
    static constexpr qint64 kThumbnailCacheEntries = 128;
    static constexpr qint64 kThumbnailCacheBytes = qint64(16) << 20;
    /// The longest name a phone takes, in UTF-16 units.
    static constexpr qsizetype kMaxNameLength = 254;

    /// Nothing is written and the phone is not touched. `thumbnailRunner` runs thumbnail fetches (the I/O pool
    /// unless given).
    PhoneDomain(std::shared_ptr<phonescore::PhoneSession> session, Capabilities capabilities,
                phonescore::ItemIdentityTable table, Persist persist, ThumbnailRendering rendering,
                phonescore::ThumbnailQueue::Runner thumbnailRunner = {});
    ~PhoneDomain();
    PhoneDomain(const PhoneDomain&) = delete;
    PhoneDomain& operator=(const PhoneDomain&) = delete;

    /// Resolves once: none for the root, items directly under it and names without an image or movie type (no
    /// device call); `notFound` for an unknown identifier; else the queue's answer for the size clamped to
    /// 16…1024.
    QFuture<phonescore::ThumbnailAnswer> thumbnail(const QString& id, qint64 maxPixelSize, const QString& request);
    void cancelThumbnails(const QString& request);
    void invalidateThumbnails();
    /// Closes the phone's session now; a later operation opens it again.
    void close();

    [[nodiscard]] Result<phonesxpc::PhoneItemDTO> item(const QString& id, std::stop_token stop = {});
    [[nodiscard]] Result<std::vector<phonesxpc::PhoneItemDTO>> list(const QString& folderID, std::stop_token stop = {});
    /// Empty when the phone cannot list everything at once.
    [[nodiscard]] Result<std::vector<phonesxpc::PhoneItemDTO>> listAll(std::stop_token stop = {});
    [[nodiscard]] Result<void> download(const QString& id, const QString& destination, std::stop_token stop = {});
    [[nodiscard]] Result<Placed> upload(const QString& source, const QString& folderID, const QString& name,
                                        std::stop_token stop = {});
    [[nodiscard]] Result<phonescore::PhonePath> pathOf(const QString& id) const;
    /// Uploads under a temporary name first, so that the old contents are deleted only once the new ones are on
    /// the phone.
    [[nodiscard]] Result<Placed> replaceContents(const QString& id, const QString& source, std::stop_token stop = {});
    [[nodiscard]] Result<void> delete_(const QString& id, std::stop_token stop = {});
    [[nodiscard]] Result<Placed> rename(const QString& id, const QString& name, std::stop_token stop = {});
    [[nodiscard]] Result<Placed> move(const QString& id, const QString& folderID, std::stop_token stop = {});
    [[nodiscard]] Result<phonesxpc::PhoneItemDTO> createFolder(const QString& name, const QString& parentID,
                                                               std::stop_token stop = {});

    /// "~quorvelle-", eight random lower-case hexadecimal digits, "-" and the name, the name cut at whole
    /// characters so that the whole stays within `kMaxNameLength`.
    static QString temporaryName(const QString& name);
    /// The table as it is now.
    phonescore::ItemIdentityTable table() const;

private:
    Result<phonesxpc::PhoneItemDTO> dto(const phonescore::PhoneObject& object, std::optional<qint64> capabilities,
                                        bool persisting);
    phonesxpc::PhoneItemDTO rootRecord() const;
    void persistIfChanged();
    Result<phonescore::PhoneObject> installUnderOriginalName(const phonescore::PhonePath& temporary,
                                                             const QString& source, const phonescore::PhonePath& parent,
                                                             const QString& name, std::stop_token stop);

    std::shared_ptr<phonescore::PhoneSession> m_session;
    Capabilities m_capabilities;
    Persist m_persist;
    ThumbnailRendering m_rendering;

    mutable std::mutex m_mutex;  // guards the table, the saved copy and the version
    phonescore::ItemIdentityTable m_table;
    phonescore::ItemIdentityTable m_saved;
    quint64 m_savedVersion = 0;

    std::mutex m_persistMutex;  // orders persist calls; never taken under m_mutex
    quint64 m_persistedVersion = 0;

    std::unique_ptr<phonescore::ThumbnailQueue> m_thumbnails;
};

}  // namespace qv::phones
