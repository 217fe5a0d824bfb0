#include "Phones/PhonesService.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <typeinfo>

#include <unistd.h>

#include <QHash>
#include <QUuid>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

using phonescore::PhoneError;
using phonescore::PhonePath;
using phonesxpc::PhoneItemDTO;

namespace {

constexpr char kCocoaErrorDomain[] = "NSCocoaErrorDomain";
constexpr qint64 kUserCancelled = 3072;

struct Confirmation {
    qint64 size = 0;
    QByteArray sha256;
};

// Why a request failed, in the four parts its log line names.
struct Failure {
    QString type;
    QString domain;
    qint64 code = 0;
    std::optional<PhoneError> phone;

    static Failure of(PhoneError error)
    {
        return {QStringLiteral("PhoneError"), QString::fromLatin1(phonescore::kPhoneErrorDomain),
                phonescore::errorCode(error), error};
    }
    static Failure thrown(const std::exception& exception)
    {
        return {QString::fromLatin1(typeid(exception).name()), QStringLiteral("std"), 0, std::nullopt};
    }
    SuiteError mapped() const { return phonescore::nsError(phone.value_or(PhoneError::unknown)); }
};
// None: the body replied itself.
using Outcome = std::optional<Failure>;

void logFailure(const Failure& failure)
{
    const QString caseName =
        failure.phone ? QString::fromLatin1(rawValue(*failure.phone).data(), qsizetype(rawValue(*failure.phone).size()))
                      : QStringLiteral("-");
    qCCritical(lcPhones, "operação no aparelho falhou: %s %s %lld %s", qUtf8Printable(failure.type),
               qUtf8Printable(failure.domain), failure.code, qUtf8Printable(caseName));
}

void removeFile(const QString& path)
{
    ::unlink(FileNameCodec::encode(path).constData());
}

// A descriptor received from the peer: the request's job and its failure reply both close it, the first one wins.
class HandleBox final {
public:
    explicit HandleBox(platform::XpcFd fd) : m_fd(std::move(fd)) {}

    int fd() const
    {
        const std::lock_guard lock(m_mutex);
        return m_fd && !m_closed ? m_fd->get() : -1;
    }
    void close()
    {
        platform::XpcFd dropped;
        {
            const std::lock_guard lock(m_mutex);
            if (m_closed)
                return;
            m_closed = true;
            dropped = std::move(m_fd);
        }
        // The service holds the only reference to the received copy: dropping it closes the descriptor.
    }

private:
    mutable std::mutex m_mutex;
    platform::XpcFd m_fd;
    bool m_closed = false;
};

}  // namespace

struct PhonesService::State {
    IdentityStore store;
    QString transferDirectory;
    ThumbnailRendering rendering;
    QString runID;

    mutable std::mutex mutex;  // guards everything below
    QHash<QString, std::shared_ptr<PhoneDomain>> domains;
    QHash<QString, quint64> generations;
    QHash<QString, QHash<PhonePath, Confirmation>> confirmed;
    std::map<quint64, IoJob<void>> jobs;
    QSet<quint64> endedEarly;
    quint64 nextJob = 0;
    qint64 running = 0;
    mutable std::condition_variable idle;

    State(IdentityStore s, QString t, ThumbnailRendering r)
        : store(std::move(s)), transferDirectory(std::move(t)), rendering(std::move(r)),
          runID(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper())
    {
    }

    std::shared_ptr<PhoneDomain> domainOf(const QString& serial) const
    {
        const std::lock_guard lock(mutex);
        return domains.value(serial);
    }

    void catalogChanged(const QString& serial)
    {
        std::shared_ptr<PhoneDomain> domain;
        {
            const std::lock_guard lock(mutex);
            ++generations[serial];
            domain = domains.value(serial);
        }
        if (domain)
            domain->invalidateThumbnails();
    }

    void forgetConfirmation(const QString& serial, const PhonePath& path)
    {
        const std::lock_guard lock(mutex);
        const auto found = confirmed.find(serial);
        if (found != confirmed.end())
            found->remove(path);
    }

    void recordUpload(const QString& serial, const PhonePath& path, std::optional<qint64> size,
                      const QByteArray& sha256)
    {
        if (!size)
            return;
        const std::lock_guard lock(mutex);
        confirmed[serial].insert(path, Confirmation{*size, sha256});
    }

    // A deleted item takes the confirmations at and below it along; a renamed or moved one carries them over.
    void carryConfirmations(const QString& serial, const PhonePath& from, const std::optional<PhonePath>& to)
    {
        const std::lock_guard lock(mutex);
        const auto found = confirmed.find(serial);
        if (found == confirmed.end())
            return;
        QHash<PhonePath, Confirmation> kept;
        QList<std::pair<PhonePath, Confirmation>> carried;
        for (auto it = found->cbegin(); it != found->cend(); ++it) {
            if (it.key() == from || it.key().isDescendant(from)) {
                if (to)
                    carried.append({it.key().replacingPrefix(from, *to), it.value()});
            } else {
                kept.insert(it.key(), it.value());
            }
        }
        for (const auto& [path, confirmation] : carried)
            kept.insert(path, confirmation);
        *found = std::move(kept);
    }

    void jobEnded(quint64 id)
    {
        IoJob<void> done;
        {
            const std::lock_guard lock(mutex);
            const auto found = jobs.find(id);
            if (found != jobs.end()) {
                done = std::move(found->second);
                jobs.erase(found);
            } else {
                endedEarly.insert(id);
            }
            --running;
            idle.notify_all();
        }
    }
};

namespace {

using StatePtr = std::shared_ptr<PhonesService::State>;
using Fail = std::function<void(const SuiteError& error)>;
using Body = std::function<Outcome(PhoneDomain& domain, std::stop_token stop)>;

// Keeps the job's handle until the job has ended: dropping it would ask the job to stop.
void start(const StatePtr& state, std::function<void(std::stop_token)> work)
{
    quint64 id = 0;
    {
        const std::lock_guard lock(state->mutex);
        id = ++state->nextJob;
        ++state->running;
    }
    IoJob<void> job = runIo([state, id, work = std::move(work)](std::stop_token stop) {
        work(stop);
        state->jobEnded(id);
    });
    const std::lock_guard lock(state->mutex);
    if (!state->endedEarly.remove(id))
        state->jobs.emplace(id, std::move(job));
}

void perform(const StatePtr& state, const QString& serial, Fail fail, Body body)
{
    auto domain = state->domainOf(serial);
    if (!domain) {
        fail(phonescore::nsError(PhoneError::disconnected));
        return;
    }
    start(state, [domain = std::move(domain), fail = std::move(fail), body = std::move(body)](std::stop_token stop) {
        Outcome outcome;
        try {
            outcome = body(*domain, stop);
        } catch (const std::exception& exception) {
            outcome = Failure::thrown(exception);
        }
        if (outcome) {
            logFailure(*outcome);
            fail(outcome->mapped());
        }
    });
}

template <class T>
Outcome failed(const Expected<T, PhoneError>& result)
{
    return Failure::of(result.error());
}

// A failure answers the request with no value beside its error.
template <class Reply>
Fail answersEmpty(Reply reply)
{
    return [reply = std::move(reply)](const SuiteError& error) { reply({std::nullopt, error}); };
}

}  // namespace

PhonesService::PhonesService(IdentityStore store, QString transferDirectory, ThumbnailRendering rendering)
    : m_state(std::make_shared<State>(std::move(store), std::move(transferDirectory), std::move(rendering)))
{
}

PhonesService::~PhonesService()
{
    std::map<quint64, IoJob<void>> jobs;
    {
        const std::lock_guard lock(m_state->mutex);
        jobs.swap(m_state->jobs);
    }
    // Dropped outside the lock: each asks its job to stop.
}

const QString& PhonesService::runID() const
{
    return m_state->runID;
}

void PhonesService::attach(const QString& serial, std::shared_ptr<phonescore::PhoneBackend> backend,
                           std::shared_ptr<phonescore::Sleeper> sleeper)
{
    if (!sleeper)
        sleeper = phonescore::ContinuousSleeper::shared();
    auto session = std::make_shared<phonescore::PhoneSession>(backend, std::move(sleeper));
    auto capabilities = [backend] { return backend->capabilities(); };
    auto persist = [store = m_state->store, serial](const phonescore::ItemIdentityTable& table) {
        if (!store.save(table, serial))
            qCCritical(lcPhones, "não foi possível gravar a tabela de identificadores");
    };
    auto domain = std::make_shared<PhoneDomain>(std::move(session), std::move(capabilities),
                                                m_state->store.load(serial), std::move(persist), m_state->rendering);
    std::shared_ptr<PhoneDomain> replaced;
    {
        const std::lock_guard lock(m_state->mutex);
        replaced = m_state->domains.value(serial);
        m_state->domains.insert(serial, std::move(domain));
    }
    if (replaced)
        start(m_state, [replaced](std::stop_token) { replaced->close(); });
}

void PhonesService::detach(const QString& serial)
{
    std::shared_ptr<PhoneDomain> domain;
    {
        const std::lock_guard lock(m_state->mutex);
        domain = m_state->domains.take(serial);
    }
    if (domain)
        domain->close();
}

QStringList PhonesService::attachedSerials() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->domains.keys();
}

std::shared_ptr<PhoneDomain> PhonesService::domain(const QString& serial) const
{
    return m_state->domainOf(serial);
}

void PhonesService::catalogChanged(const QString& serial)
{
    m_state->catalogChanged(serial);
}

void PhonesService::recordUpload(const QString& serial, const PhonePath& path, std::optional<qint64> size,
                                 const QByteArray& sha256)
{
    m_state->recordUpload(serial, path, size, sha256);
}

QSet<PreservedUploads::FileOnDevice> PhonesService::takeConfirmedUploads(const QString& serial)
{
    QHash<PhonePath, Confirmation> taken;
    {
        const std::lock_guard lock(m_state->mutex);
        taken = m_state->confirmed.take(serial);
    }
    QSet<PreservedUploads::FileOnDevice> files;
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        files.insert({it.key().components(), it.value().size, it.value().sha256});
    return files;
}

QString PhonesService::anchor(const QString& serial) const
{
    quint64 generation = 0;
    {
        const std::lock_guard lock(m_state->mutex);
        generation = m_state->generations.value(serial, 0);
    }
    return m_state->runID + QLatin1Char('-') + QString::number(generation);
}

bool PhonesService::waitForIdle(std::chrono::milliseconds bound) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->idle.wait_for(lock, bound, [&] { return m_state->running == 0; });
}

void PhonesService::item(const QString& serial, const QString& id, RecordReply reply)
{
    perform(m_state, serial, answersEmpty(reply), [id, reply](PhoneDomain& domain, std::stop_token stop) -> Outcome {
        auto record = domain.item(id, stop);
        if (!record)
            return failed(record);
        reply({std::move(*record), std::nullopt});
        return std::nullopt;
    });
}

void PhonesService::list(const QString& serial, const QString& folder, RecordsReply reply)
{
    perform(m_state, serial, answersEmpty(reply),
            [folder, reply](PhoneDomain& domain, std::stop_token stop) -> Outcome {
                auto records = domain.list(folder, stop);
                if (!records)
                    return failed(records);
                reply({std::move(*records), std::nullopt});
                return std::nullopt;
            });
}

void PhonesService::listAll(const QString& serial, RecordsReply reply)
{
    perform(m_state, serial, answersEmpty(reply), [reply](PhoneDomain& domain, std::stop_token stop) -> Outcome {
        auto records = domain.listAll(stop);
        if (!records)
            return failed(records);
        reply({std::move(*records), std::nullopt});
        return std::nullopt;
    });
}

void PhonesService::syncAnchor(const QString& serial, AnchorReply reply)
{
    reply(anchor(serial));
}

void PhonesService::download(const QString& serial, const QString& id, Fd into, ErrorReply reply)
{
    auto box = std::make_shared<HandleBox>(std::move(into));
    perform(
        m_state, serial,
        [box, reply](const SuiteError& error) {
            box->close();
            reply(error);
        },
        [state = m_state, box, id, reply](PhoneDomain& domain, std::stop_token stop) -> Outcome {
            auto file = makeTransferFile(state->transferDirectory);
            if (!file)
                return failed(file);
            file->fd.reset();  // the phone writes the file by its name
            if (auto done = domain.download(id, file->path, stop); !done) {
                removeFile(file->path);
                return failed(done);
            }
            if (auto copied = copyToHandle(file->path, box->fd(), stop); !copied) {
                removeFile(file->path);
                return failed(copied);
            }
            // Every byte is in the peer's file and our copy of its descriptor is closed before the reply.
            box->close();
            reply(std::nullopt);
            removeFile(file->path);
            return std::nullopt;
        });
}

namespace {

// Upload and content replacement: the peer's file into a transfer file, the descriptor released, the confirmation
// of the target dropped, then the phone.
Outcome sendToPhone(const StatePtr& state, const QString& serial, const std::shared_ptr<HandleBox>& box,
                    const std::function<std::optional<PhonePath>()>& target,
                    const std::function<Expected<PhoneDomain::Placed, PhoneError>(const QString& file)>& send,
                    const phonesxpc::PhonesAgentProtocol::RecordReply& reply, std::stop_token stop)
{
    auto file = PhonesService::makeTransferFile(state->transferDirectory);
    if (!file)
        return failed(file);
    auto copied = PhonesService::copyFromHandle(box->fd(), file->fd->get(), stop);
    file->fd.reset();
    if (!copied) {
        removeFile(file->path);
        return failed(copied);
    }
    box->close();
    if (const auto path = target())
        state->forgetConfirmation(serial, *path);
    auto placed = send(file->path);
    if (!placed) {
        removeFile(file->path);
        return failed(placed);
    }
    state->recordUpload(serial, placed->path, copied->bytes, copied->sha256);
    state->catalogChanged(serial);
    reply({std::move(placed->record), std::nullopt});
    removeFile(file->path);
    return std::nullopt;
}

}  // namespace

void PhonesService::upload(const QString& serial, Fd from, const QString& parent, const QString& name,
                           RecordReply reply)
{
    auto box = std::make_shared<HandleBox>(std::move(from));
    perform(
        m_state, serial,
        [box, reply](const SuiteError& error) {
            box->close();
            reply({std::nullopt, error});
        },
        [state = m_state, serial, box, parent, name, reply](PhoneDomain& domain, std::stop_token stop) -> Outcome {
            const auto target = [&]() -> std::optional<PhonePath> {
                auto folder = domain.pathOf(parent);
                return folder ? std::optional(folder->appending(name)) : std::nullopt;
            };
            const auto send = [&](const QString& file) { return domain.upload(file, parent, name, stop); };
            return sendToPhone(state, serial, box, target, send, reply, stop);
        });
}

void PhonesService::replaceContents(const QString& serial, const QString& id, Fd from, RecordReply reply)
{
    auto box = std::make_shared<HandleBox>(std::move(from));
    perform(
        m_state, serial,
        [box, reply](const SuiteError& error) {
            box->close();
            reply({std::nullopt, error});
        },
        [state = m_state, serial, box, id, reply](PhoneDomain& domain, std::stop_token stop) -> Outcome {
            const auto target = [&]() -> std::optional<PhonePath> {
                auto path = domain.pathOf(id);
                return path ? std::optional(*path) : std::nullopt;
            };
            const auto send = [&](const QString& file) { return domain.replaceContents(id, file, stop); };
            return sendToPhone(state, serial, box, target, send, reply, stop);
        });
}

void PhonesService::remove(const QString& serial, const QString& id, ErrorReply reply)
{
    perform(
        m_state, serial, [reply](const SuiteError& error) { reply(error); },
        [state = m_state, serial, id, reply](PhoneDomain& domain, std::stop_token stop) -> Outcome {
            const auto path = domain.pathOf(id);
            if (auto done = domain.delete_(id, stop); !done)
                return failed(done);
            if (path)
                state->carryConfirmations(serial, *path, std::nullopt);
            state->catalogChanged(serial);
            reply(std::nullopt);
            return std::nullopt;
        });
}

namespace {

Outcome relocated(const StatePtr& state, const QString& serial, const Expected<PhonePath, PhoneError>& from,
                  Expected<PhoneDomain::Placed, PhoneError> placed,
                  const phonesxpc::PhonesAgentProtocol::RecordReply& reply)
{
    if (!placed)
        return failed(placed);
    if (from)
        state->carryConfirmations(serial, *from, placed->path);
    state->catalogChanged(serial);
    reply({std::move(placed->record), std::nullopt});
    return std::nullopt;
}

}  // namespace

void PhonesService::rename(const QString& serial, const QString& id, const QString& to, RecordReply reply)
{
    perform(m_state, serial, answersEmpty(reply),
            [state = m_state, serial, id, to, reply](PhoneDomain& domain, std::stop_token stop) -> Outcome {
                const auto from = domain.pathOf(id);
                return relocated(state, serial, from, domain.rename(id, to, stop), reply);
            });
}

void PhonesService::move(const QString& serial, const QString& id, const QString& parent, RecordReply reply)
{
    perform(m_state, serial, answersEmpty(reply),
            [state = m_state, serial, id, parent, reply](PhoneDomain& domain, std::stop_token stop) -> Outcome {
                const auto from = domain.pathOf(id);
                return relocated(state, serial, from, domain.move(id, parent, stop), reply);
            });
}

void PhonesService::createFolder(const QString& serial, const QString& name, const QString& parent, RecordReply reply)
{
    perform(m_state, serial, answersEmpty(reply),
            [state = m_state, serial, name, parent, reply](PhoneDomain& domain, std::stop_token stop) -> Outcome {
                auto record = domain.createFolder(name, parent, stop);
                if (!record)
                    return failed(record);
                state->catalogChanged(serial);
                reply({std::move(*record), std::nullopt});
                return std::nullopt;
            });
}

void PhonesService::thumbnail(const QString& serial, const QString& id, qint64 maxPixelSize, const QString& request,
                              DataReply reply)
{
    Fail fail = [reply](const SuiteError& error) {
        qCInfo(lcPhones, "miniatura: falha (código %lld)", error.code);
        reply({std::nullopt, error});
    };
    perform(m_state, serial, fail,
            [id, maxPixelSize, request, reply, fail](PhoneDomain& domain, std::stop_token) -> Outcome {
                domain.thumbnail(id, maxPixelSize, request)
                    .then(QtFuture::Launch::Sync, [reply, fail](const phonescore::ThumbnailAnswer& answer) {
                        if (answer) {
                            reply({*answer, std::nullopt});
                            return;
                        }
                        if (std::holds_alternative<Cancelled>(answer.error())) {
                            reply({std::nullopt,
                                   SuiteError{QString::fromLatin1(kCocoaErrorDomain), kUserCancelled, QString()}});
                            return;
                        }
                        const Failure failure = Failure::of(std::get<PhoneError>(answer.error()));
                        logFailure(failure);
                        fail(failure.mapped());
                    });
                return std::nullopt;
            });
}

void PhonesService::cancelThumbnails(const QString& request)
{
    QList<std::shared_ptr<PhoneDomain>> domains;
    {
        const std::lock_guard lock(m_state->mutex);
        domains = m_state->domains.values();
    }
    if (domains.isEmpty())
        return;
    start(m_state, [domains, request](std::stop_token) {
        for (const auto& domain : domains)
            domain->cancelThumbnails(request);
    });
}

}  // namespace qv::phones
