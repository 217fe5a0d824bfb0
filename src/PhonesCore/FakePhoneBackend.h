#pragma once

#include <mutex>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include "PhonesCore/PhoneBackend.h"
#include "PhonesCore/PhoneKind.h"
#include "PhonesCore/PhoneOperation.h"

namespace qv::phonescore {

/// A phone kept in memory, on which sessions and everything above them run without a device: failures can be
/// scripted per operation, opens and closes are counted, thumbnails are scripted and their requests recorded.
/// Production code never builds one. The root always exists and is never stored; paths are taken unchecked, so a
/// file whose folder is not stored is simply listed nowhere. It tests no capability itself.
///
/// One mutex guards all state and is held only around it: an operation takes it once to consume its scripted
/// failure and again for its work, and reads or writes local files outside it. The calls never wait, so the stop
/// tokens are not looked at.
class FakePhoneBackend final : public PhoneBackend {
public:
    struct ThumbnailRequest {
        PhonePath path;
        int maxPixelSize = 0;
        bool operator==(const ThumbnailRequest&) const = default;
    };

    /// A local file larger than this does not fit the phone (`fileTooLarge`): it would all be held in memory.
    static constexpr qint64 kMaxFileSize = qint64(1) << 30;
    /// The largest file of generated content: past 4 GiB, so that sizes wider than 32 bits are reached, and bounded,
    /// since a reader of the phone stores what it reads.
    static constexpr qint64 kMaxGeneratedSize = qint64(16) << 30;

    /// Without a capability set the phone allows what its family may (`PhoneCapabilities::of`).
    explicit FakePhoneBackend(PhoneKind kind, QHash<PhonePath, QByteArray> files = {}, QList<PhonePath> folders = {},
                              std::optional<PhoneCapabilities> capabilities = std::nullopt);

    int opens() const;
    int closes() const;
    bool isOpen() const;
    /// False makes `listAll` answer an empty list.
    bool catalogReady() const;
    void setCatalogReady(bool ready);
    /// True makes `listAll` answer none while the backend is not open.
    bool listAllNeedsOpen() const;
    void setListAllNeedsOpen(bool needsOpen);

    /// Scripts the thumbnail of a path; none removes it.
    void setThumbnail(std::optional<QByteArray> bytes, const PhonePath& path);
    /// Every thumbnail request that got past the failure injection, in call order.
    QList<ThumbnailRequest> thumbnailRequests() const;

    /// The next operation of any kind fails with `error`, `open` included (`close` never fails).
    void failNext(PhoneError error);
    /// The operations of one kind let `after` calls through, then the next one fails with `error`, once. Replaces
    /// an earlier script for that kind. `list` also counts `listAll`; `download` also counts `thumbnail`.
    void failNext(PhoneOperation operation, PhoneError error, int after = 0);

    /// The stored bytes of a file, a generated file's made whole; none when there is no such file.
    std::optional<QByteArray> contents(const PhonePath& path) const;

    /// Adds or replaces a file of `size` bytes made from `seed` whenever it is read (`generatedBytes`), so that a
    /// large file holds no memory. False, and nothing changed, for a size outside 0 to `kMaxGeneratedSize`.
    [[nodiscard]] bool addGenerated(const PhonePath& path, qint64 size, quint64 seed);
    /// The bytes from `offset` of every generated file of `seed`: each 8-byte block, little-endian, a mix of the
    /// seed and the block's index, so that any part can be made, and checked, on its own. Empty for a negative
    /// offset or length.
    static QByteArray generatedBytes(quint64 seed, qint64 offset, qsizetype length);

    PhoneCapabilities capabilities() const override { return m_capabilities; }
    Expected<void, PhoneError> open(std::stop_token stop) override;
    void close(std::stop_token stop) override;
    Expected<QList<PhoneObject>, PhoneError> list(const PhonePath& folder, std::stop_token stop) override;
    /// Every stored folder and file in path order (a path before every path below it).
    Expected<std::optional<QList<PhoneObject>>, PhoneError> listAll(std::stop_token stop) override;
    /// `unknown` when the destination cannot be written; a link at the destination is not followed.
    Expected<void, PhoneError> download(const PhonePath& item, const QString& destination,
                                        std::stop_token stop) override;
    /// The request is recorded before the item is looked up, so a request for a missing item is recorded too.
    Expected<std::optional<QByteArray>, PhoneError> thumbnail(const PhonePath& item, int maxPixelSize,
                                                              std::stop_token stop) override;
    /// Replaces a file already at the new path. `unknown` when the source is no readable regular file,
    /// `fileTooLarge` past `kMaxFileSize`.
    Expected<PhoneObject, PhoneError> upload(const QString& source, const PhonePath& folder, const QString& name,
                                             std::stop_token stop) override;
    /// Removes the item and everything below it.
    Expected<void, PhoneError> delete_(const PhonePath& item, std::stop_token stop) override;
    /// Carries everything below a folder along. The root fails with `notFound` before any scripted failure is
    /// consumed. A new path already taken by another item fails with `nameCollision`, and a folder moved into
    /// itself or below itself with `unknown`, both leaving everything as it was; the new folder is not looked
    /// for, so an item moved into a folder that is not stored is then listed nowhere.
    Expected<PhoneObject, PhoneError> rename(const PhonePath& item, const QString& newName,
                                             std::stop_token stop) override;
    Expected<PhoneObject, PhoneError> move(const PhonePath& item, const PhonePath& folder,
                                           std::stop_token stop) override;
    /// A folder of that name already stored stays one folder; a file of that name does not prevent it.
    Expected<PhoneObject, PhoneError> createFolder(const QString& name, const PhonePath& parent,
                                                   std::stop_token stop) override;

private:
    struct ScriptedFailure {
        PhoneError error;
        int skip;
    };
    /// A file's contents: its bytes, or the size and seed that make them.
    struct Stored {
        QByteArray bytes;
        std::optional<quint64> seed;
        qint64 generatedSize = 0;
        qint64 size() const { return seed ? generatedSize : qint64(bytes.size()); }
    };

    std::optional<PhoneError> takeFailure(std::optional<PhoneOperation> kind);
    bool isStoredFolderLocked(const PhonePath& path) const;
    bool existsLocked(const PhonePath& path) const;
    Expected<PhoneObject, PhoneError> relocate(const PhonePath& source, const PhonePath& target);

    const PhoneCapabilities m_capabilities;
    mutable std::mutex m_mutex;
    QHash<PhonePath, Stored> m_files;
    QSet<PhonePath> m_folders;
    std::optional<PhoneError> m_pendingFailure;
    QHash<PhoneOperation, ScriptedFailure> m_operationFailures;
    int m_opens = 0;
    int m_closes = 0;
    bool m_isOpen = false;
    bool m_catalogReady = true;
    bool m_listAllNeedsOpen = false;
    QHash<PhonePath, QByteArray> m_thumbnails;
    QList<ThumbnailRequest> m_thumbnailRequests;
};

}  // namespace qv::phonescore
