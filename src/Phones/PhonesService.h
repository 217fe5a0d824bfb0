#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include "Phones/IdentityStore.h"
#include "Phones/PhoneDomain.h"
#include "Phones/PreservedUploads.h"
#include "PhonesCore/PhoneBackend.h"
#include "PhonesCore/Sleeper.h"
#include "PhonesXPC/PhonesAgentProtocol.h"
#include "Platform/UniqueFd.h"

namespace qv::phones {

/// The agent's one answer to the phone file-domain process, served on every connection to it. It keeps the
/// attached phones (serial to `PhoneDomain`), starts one I/O job per request and returns at once, moves file
/// contents between the peer's descriptors and the phone through private transfer files 1 MiB at a time, answers
/// sync anchors from a per-run identifier and a per-phone change count, remembers the uploads each phone confirmed
/// (path, size and SHA-256 of the bytes sent), and turns every failure into an error of "app.quorvelle.phones",
/// logged under "app.quorvelle.phones".
///
/// Thread-safe. One mutex guards the tables and is never held across a domain call, a file operation, a reply or
/// a log line. Every reply is sent once, from the job's thread, except the anchor and the at-once refusal of a
/// phone without a domain, which answer on the calling thread. A job's handle is kept until the job has ended;
/// destroying the service asks the jobs still running to stop, and their replies then go nowhere.
class PhonesService final : public phonesxpc::PhonesAgentProtocol {
public:
    static constexpr qint64 kChunkSize = qint64(1) << 20;

    /// Creates no folder. `rendering` decides and makes the thumbnails of every domain.
    PhonesService(IdentityStore store, QString transferDirectory, ThumbnailRendering rendering);
    ~PhonesService() override;
    PhonesService(const PhonesService&) = delete;
    PhonesService& operator=(const PhonesService&) = delete;

    /// "<cache folder>/quorvelle/phones/transfer": whole phone files pass there, too many for a memory-backed
    /// runtime folder, and never through /tmp, which other users share.
    static QString defaultTransferDirectory();

    /// Registers a new domain at once, closing the one it replaces in the background. The phone is not touched.
    /// Without a sleeper the session waits on `ContinuousSleeper::shared()`.
    void attach(const QString& serial, std::shared_ptr<phonescore::PhoneBackend> backend,
                std::shared_ptr<phonescore::Sleeper> sleeper = {});
    /// Returns once the phone's domain is closed; the generation and confirmations stay. Blocking.
    void detach(const QString& serial);
    QStringList attachedSerials() const;
    /// Counts one change (attached or not) and empties the phone's thumbnail cache.
    void catalogChanged(const QString& serial);
    /// Remembers a confirmed upload when its size is known, replacing an earlier one of the path.
    void recordUpload(const QString& serial, const phonescore::PhonePath& path, std::optional<qint64> size,
                      const QByteArray& sha256);
    /// Hands over the phone's confirmations and forgets them, in one step.
    QSet<PreservedUploads::FileOnDevice> takeConfirmedUploads(const QString& serial);
    /// The run identifier, "-" and the phone's generation.
    QString anchor(const QString& serial) const;
    /// Eight upper-case hexadecimal digits, new for every service.
    const QString& runID() const;
    /// The phone's domain, if attached.
    std::shared_ptr<PhoneDomain> domain(const QString& serial) const;
    /// Waits until no job runs (bounded); true when none does.
    bool waitForIdle(std::chrono::milliseconds bound) const;

    void item(const QString& domain, const QString& item, RecordReply reply) override;
    void list(const QString& domain, const QString& folder, RecordsReply reply) override;
    void listAll(const QString& domain, RecordsReply reply) override;
    void syncAnchor(const QString& domain, AnchorReply reply) override;
    void download(const QString& domain, const QString& item, Fd into, ErrorReply reply) override;
    void upload(const QString& domain, Fd from, const QString& parent, const QString& name, RecordReply reply) override;
    void replaceContents(const QString& domain, const QString& item, Fd from, RecordReply reply) override;
    void remove(const QString& domain, const QString& item, ErrorReply reply) override;
    void rename(const QString& domain, const QString& item, const QString& to, RecordReply reply) override;
    void move(const QString& domain, const QString& item, const QString& parent, RecordReply reply) override;
    void createFolder(const QString& domain, const QString& name, const QString& parent, RecordReply reply) override;
    void thumbnail(const QString& domain, const QString& item, qint64 maxPixelSize, const QString& request,
                   DataReply reply) override;
    void cancelThumbnails(const QString& request) override;

    /// A new transfer file: the folder made 0700 (missing parents too) and refused unless it is this user's alone
    /// and no link, then a file named by a random UUID made with `O_EXCL | O_NOFOLLOW`, 0600. `unknown` otherwise,
    /// the reason logged.
    struct TransferFile {
        QString path;
        std::shared_ptr<UniqueFd> fd;
    };
    [[nodiscard]] static Expected<TransferFile, phonescore::PhoneError> makeTransferFile(const QString& directory);

    /// Copies the local file into `handle` at its current position, 1 MiB at a time. `unknown` on any failure,
    /// also when `stop` is raised between chunks.
    [[nodiscard]] static Expected<void, phonescore::PhoneError> copyToHandle(const QString& file, int handle,
                                                                             std::stop_token stop = {});
    struct Copied {
        qint64 bytes = 0;
        QByteArray sha256;
    };
    /// Appends everything `handle` gives from its current position to `file`, 1 MiB at a time, hashing it on the
    /// way.
    [[nodiscard]] static Expected<Copied, phonescore::PhoneError> copyFromHandle(int handle, int file,
                                                                                 std::stop_token stop = {});

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace qv::phones
