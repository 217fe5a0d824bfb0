#include "PhonesCore/PhoneSession.h"

#include <condition_variable>
#include <mutex>

#include <QStringList>

#include "PhonesCore/CapabilityGuard.h"
#include "PhonesCore/NameRules.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::phonescore {

// Shared with the idle timers, which hold it weakly: a timer that wakes after the session is gone does nothing,
// and a close already under way keeps the backend until it returns.
//
// Opens and closes reach the device in the order the session decided them: a close is claimed under the lock
// when it is decided, and an open waits for a claimed close to end first (running a queued idle close itself,
// so that it never waits on a job still queued behind it), and opens again when a close was claimed while it
// was opening.
struct PhoneSession::State {
    enum class Closing { none, queued, running };

    std::shared_ptr<PhoneBackend> backend;
    std::shared_ptr<Sleeper> sleeper;
    CloseRunner closeRunner;

    mutable std::mutex mutex;
    std::condition_variable closeEnded;
    bool isOpen = false;
    qint64 inFlight = 0;
    quint64 generation = 0;
    Closing closing = Closing::none;
    quint64 closesClaimed = 0;

    // With the lock held, a close decided now: the caller runs it, or queues it when `queued`.
    void claimCloseLocked(Closing how)
    {
        isOpen = false;
        closing = how;
        ++closesClaimed;
    }

    // Runs a claimed close and lets waiting opens go on. A close always runs to its end: a stopped caller must
    // not leave the device half open.
    void runClaimedClose(std::unique_lock<std::mutex>& lock)
    {
        lock.unlock();
        backend->close(std::stop_token());
        lock.lock();
        closing = Closing::none;
        closeEnded.notify_all();
    }

    // With the lock held: waits until no close is under way, running a queued one itself.
    void settleClosesLocked(std::unique_lock<std::mutex>& lock)
    {
        if (closing == Closing::queued) {
            closing = Closing::running;
            runClaimedClose(lock);
        }
        closeEnded.wait(lock, [&] { return closing == Closing::none; });
    }

    // Ends one counted operation and arms its idle timer while the device is open.
    void endOperation(const std::shared_ptr<State>& self)
    {
        quint64 stamp = 0;
        {
            std::lock_guard lock(mutex);
            --inFlight;
            if (!isOpen)
                return;
            stamp = generation;
        }
        std::weak_ptr<State> weak = self;
        sleeper->sleep(idleTimeout, [weak, stamp](WaitEnd end) {
            if (end != WaitEnd::elapsed)
                return;
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            {
                std::lock_guard lock(state->mutex);
                if (!state->isOpen || state->inFlight != 0 || state->generation != stamp)
                    return;
                state->claimCloseLocked(Closing::queued);
            }
            state->closeRunner([state] {
                std::unique_lock lock(state->mutex);
                if (state->closing != Closing::queued)
                    return;  // an open ran it already
                state->closing = Closing::running;
                state->runClaimedClose(lock);
            });
        });
    }

    // Closes at once if open, once however many callers find the phone gone at the same time.
    void closeIfOpen()
    {
        std::unique_lock lock(mutex);
        if (!isOpen)
            return;
        settleClosesLocked(lock);
        if (!isOpen)
            return;
        claimCloseLocked(Closing::running);
        runClaimedClose(lock);
    }

    // Opens the device after every close decided before; again when a close was decided meanwhile.
    Expected<void, PhoneError> openDevice(std::stop_token stop)
    {
        std::unique_lock lock(mutex);
        for (int attempt = 0;; ++attempt) {
            settleClosesLocked(lock);
            const quint64 claimed = closesClaimed;
            lock.unlock();
            auto opened = backend->open(stop);
            lock.lock();
            if (!opened)
                return opened;
            // Bounded: a storm of closes cannot keep an operation from its body.
            if (closesClaimed == claimed || attempt == 2) {
                isOpen = true;
                return {};
            }
        }
    }
};

PhoneSession::PhoneSession(std::shared_ptr<PhoneBackend> backend, std::shared_ptr<Sleeper> sleeper,
                           CloseRunner closeRunner)
    : m_state(std::make_shared<State>())
{
    m_state->backend = std::move(backend);
    m_state->sleeper = std::move(sleeper);
    m_state->closeRunner =
        closeRunner ? std::move(closeRunner)
                    : CloseRunner([](std::function<void()> close) { ioThreadPool().start(std::move(close)); });
}

PhoneSession::~PhoneSession() = default;

bool PhoneSession::isOpen() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->isOpen;
}

qint64 PhoneSession::inFlight() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->inFlight;
}

quint64 PhoneSession::generation() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->generation;
}

template <class T, class Body>
Expected<T, PhoneError> PhoneSession::run(PhoneOperation operation, std::stop_token stop, Body&& body)
{
    State& state = *m_state;
    if (auto allowed = CapabilityGuard::check(operation, state.backend->capabilities()); !allowed)
        return Unexpected(allowed.error());
    bool mustOpen = false;
    {
        std::lock_guard lock(state.mutex);
        ++state.generation;
        ++state.inFlight;
        mustOpen = !state.isOpen;
    }
    if (mustOpen) {
        // Another operation may be opening at the same moment; the backend takes a second open.
        if (auto opened = state.openDevice(stop); !opened) {
            state.endOperation(m_state);
            return Unexpected(opened.error());
        }
    }
    Expected<T, PhoneError> result = body();
    if (!result && result.error() == PhoneError::disconnected)
        state.closeIfOpen();
    state.endOperation(m_state);
    return result;
}

Expected<void, PhoneError> PhoneSession::validate(const QString& name, const PhonePath& folder,
                                                  const std::optional<PhonePath>& excluding, std::stop_token stop)
{
    auto listing = m_state->backend->list(folder, stop);
    if (!listing)
        return Unexpected(listing.error());
    QStringList siblings;
    siblings.reserve(listing->size());
    for (const PhoneObject& object : std::as_const(*listing)) {
        if (excluding && object.path == *excluding)
            continue;
        if (auto sibling = object.path.name())
            siblings.append(std::move(*sibling));
    }
    return NameRules::validate(name, siblings);
}

Expected<QList<PhoneObject>, PhoneError> PhoneSession::list(const PhonePath& folder, std::stop_token stop)
{
    return run<QList<PhoneObject>>(PhoneOperation::list, stop, [&] { return m_state->backend->list(folder, stop); });
}

Expected<QList<PhoneObject>, PhoneError> PhoneSession::listAll(std::stop_token stop)
{
    auto direct = m_state->backend->listAll(stop);
    if (!direct)
        return Unexpected(direct.error());
    if (*direct)
        return std::move(**direct);
    return run<QList<PhoneObject>>(PhoneOperation::list, stop, [&]() -> Expected<QList<PhoneObject>, PhoneError> {
        auto again = m_state->backend->listAll(stop);
        if (!again)
            return Unexpected(again.error());
        return again->value_or(QList<PhoneObject>());
    });
}

Expected<void, PhoneError> PhoneSession::download(const PhonePath& item, const QString& destination,
                                                  std::stop_token stop)
{
    return run<void>(PhoneOperation::download, stop,
                     [&] { return m_state->backend->download(item, destination, stop); });
}

Expected<std::optional<QByteArray>, PhoneError> PhoneSession::thumbnail(const PhonePath& item, int maxPixelSize,
                                                                        std::stop_token stop)
{
    return run<std::optional<QByteArray>>(PhoneOperation::download, stop,
                                          [&] { return m_state->backend->thumbnail(item, maxPixelSize, stop); });
}

Expected<PhoneObject, PhoneError> PhoneSession::upload(const QString& source, const PhonePath& folder,
                                                       const QString& name, std::stop_token stop)
{
    return run<PhoneObject>(PhoneOperation::upload, stop, [&]() -> Expected<PhoneObject, PhoneError> {
        if (auto valid = validate(name, folder, std::nullopt, stop); !valid)
            return Unexpected(valid.error());
        return m_state->backend->upload(source, folder, name, stop);
    });
}

Expected<void, PhoneError> PhoneSession::delete_(const PhonePath& item, std::stop_token stop)
{
    return run<void>(PhoneOperation::delete_, stop, [&] { return m_state->backend->delete_(item, stop); });
}

Expected<PhoneObject, PhoneError> PhoneSession::rename(const PhonePath& item, const QString& newName,
                                                       std::stop_token stop)
{
    return run<PhoneObject>(PhoneOperation::rename, stop, [&]() -> Expected<PhoneObject, PhoneError> {
        const auto parent = item.parent();
        if (!parent)
            return Unexpected(PhoneError::notFound);
        if (auto valid = validate(newName, *parent, item, stop); !valid)
            return Unexpected(valid.error());
        return m_state->backend->rename(item, newName, stop);
    });
}

Expected<PhoneObject, PhoneError> PhoneSession::move(const PhonePath& item, const PhonePath& folder,
                                                     std::stop_token stop)
{
    return run<PhoneObject>(PhoneOperation::move, stop, [&]() -> Expected<PhoneObject, PhoneError> {
        const auto name = item.name();
        if (!name)
            return Unexpected(PhoneError::notFound);
        if (auto valid = validate(*name, folder, std::nullopt, stop); !valid)
            return Unexpected(valid.error());
        return m_state->backend->move(item, folder, stop);
    });
}

Expected<PhoneObject, PhoneError> PhoneSession::createFolder(const QString& name, const PhonePath& parent,
                                                             std::stop_token stop)
{
    return run<PhoneObject>(PhoneOperation::createFolder, stop, [&]() -> Expected<PhoneObject, PhoneError> {
        if (auto valid = validate(name, parent, std::nullopt, stop); !valid)
            return Unexpected(valid.error());
        return m_state->backend->createFolder(name, parent, stop);
    });
}

void PhoneSession::closeNow()
{
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->generation;
    }
    m_state->closeIfOpen();
}

}  // namespace qv::phonescore
