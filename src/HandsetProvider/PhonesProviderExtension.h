#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "HandsetProvider/AgentClient.h"
#include "HandsetProvider/FileProviderErrors.h"
#include "HandsetProvider/PhoneEnumerator.h"
#include "HandsetProvider/PhoneItem.h"
#include "HandsetProvider/ThumbnailBatch.h"

namespace qv::handsetprovider {

class AgentChannel;

/// One phone domain's item requests: each becomes calls of the agent's protocol on one proxy, and each answer an
/// item or a translated error. Every completion is guarded by a `Once`, so a broken link and a late reply never
/// answer twice. Completions run on any thread. The root container is the caller's: it never reaches the agent.
class PhonesProviderExtension final {
public:
    struct Options {
        QString serial;
        QString displayName;
        std::shared_ptr<AgentClient> client;
        /// Where the catalogue handler is registered; none in tests that drive the client alone.
        std::shared_ptr<AgentChannel> channel;
        /// The domain's temporary folder, which must exist: fetched contents land there.
        QString temporaryDirectory;
        /// Told that the working set changed (the agent's catalogue notice); runs on the link's thread.
        std::function<void()> signalWorkingSet;
    };

    explicit PhonesProviderExtension(Options options);
    ~PhonesProviderExtension();
    PhonesProviderExtension(const PhonesProviderExtension&) = delete;
    PhonesProviderExtension& operator=(const PhonesProviderExtension&) = delete;

    /// Removes the catalogue handler; later requests still run.
    void invalidate();

    const QString& serial() const { return m_options.serial; }
    /// The root's name: the display name, "Quorvelle" when that is empty.
    PhoneRootItem rootItem() const;

    using ItemAnswer = std::function<void(std::optional<PhoneItem> item, std::optional<ProviderError> error)>;
    using ContentsAnswer =
        std::function<void(std::optional<QString> file, std::optional<PhoneItem> item, std::optional<ProviderError>)>;
    using DoneAnswer = std::function<void(std::optional<ProviderError> error)>;

    void item(const QString& identifier, ItemAnswer answer);
    /// Downloads into a new file of the temporary folder, handed over on success and removed otherwise.
    void fetchContents(const QString& identifier, ContentsAnswer answer);

    struct Template {
        QString filename;
        QString parent;
        bool isFolder = false;
        bool isLink = false;
    };
    /// A file's contents come from `contents`; without one an empty file is uploaded. Links are refused.
    void createItem(const Template& item, const std::optional<QString>& contents, ItemAnswer answer);

    struct Changes {
        std::optional<QString> filename;
        std::optional<QString> parent;
        std::optional<QString> contents;
        /// The name before a rename, so that a failed move after it can put the name back.
        QString previousFilename;
    };
    /// Rename, move, contents, in that order; without any, the agent's current record (other attributes are
    /// accepted, not applied). A failed move after a successful rename renames the item back once.
    void modifyItem(const QString& identifier, const Changes& changes, ItemAnswer answer);
    /// Without `recursive`, a folder with anything in it is refused (directory not empty) and stays as it is.
    void deleteItem(const QString& identifier, bool recursive, DoneAnswer answer);

    /// Thumbnails of many items at once: one answer per distinct item, then one final answer (no error, even when
    /// every item failed; "user cancelled" when the progress is cancelled first). The containers are answered
    /// without data and without asking the agent; every other item is asked at once. Returns at once.
    std::shared_ptr<ThumbnailProgress> fetchThumbnails(const QList<QString>& identifiers, double width, double height,
                                                       ThumbnailBatch::PerThumbnail perThumbnail,
                                                       ThumbnailBatch::Completion completion);
    /// The same with the pixel size worked out; `request` names the request to the agent (a new upper-case UUID
    /// text when empty).
    std::shared_ptr<ThumbnailProgress> fetchThumbnails(const QList<QString>& identifiers, qint64 maxPixelSize,
                                                       ThumbnailBatch::PerThumbnail perThumbnail,
                                                       ThumbnailBatch::Completion completion, QString request = {});
    /// The larger side rounded up; 0 for a size that is not positive, not finite or too large for 64 bits.
    static qint64 maxPixelSize(double width, double height);
    /// A new request identifier: an upper-case UUID text of 36 characters.
    static QString newThumbnailRequest();

    /// The trash has no enumerator.
    [[nodiscard]] qv::Expected<std::shared_ptr<PhoneEnumerator>, ProviderError> enumerator(const QString& container);
    const std::shared_ptr<SyncAnchors>& anchors() const { return m_anchors; }

    /// Cocoa's "file write unknown".
    static constexpr qint64 fileWriteUnknown = 512;
    /// The File Provider's "directory not empty".
    static constexpr qint64 directoryNotEmpty = -1007;
    static constexpr qint64 providerNotFound = -2001;

private:
    ProviderError noTrash(const char* context) const;

    Options m_options;
    std::shared_ptr<SyncAnchors> m_anchors = std::make_shared<SyncAnchors>();
};

}  // namespace qv::handsetprovider
