#include "ClipboardX11/SystemPasteboardReader.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <mutex>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include "Clipboard/ClipboardSettings.h"
#include "Clipboard/PasteboardWatcher.h"
#include "Clipboard/StreamedText.h"
#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv::clipboard {

namespace {

using platform::X11SelectionReader;
// The news of an owner change reaches the main thread as a posted event at the moment the display sends the
// application's own connection its events of the same change (the loss of the clipboard among them). Qt's glib loop
// handles the display's events only in a pass that sees a wake-up not yet consumed, and the pass that delivers
// posted events consumes every wake-up so far, the display thread's too: those events would then wait for some later
// wake-up, and Qt would keep believing it owns the clipboard. One more wake-up after each delivery gives them
// their pass.
void wakeDisplayEvents()
{
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

}  // namespace

// Carries the reader thread's news of owner changes to the thread the reader lives on, a burst as one call: the
// watcher reads the counter itself.
class SystemPasteboardReader::ChangeRelay final : public QObject {
public:
    // The selection reader's thread.
    void post()
    {
        if (m_queued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_queued = false;
                if (m_changed)
                    m_changed();
                wakeDisplayEvents();
            },
            Qt::QueuedConnection);
    }
    std::function<void()> m_changed;

    // The selection reader's thread: a read ahead ended.
    void postHandOver()
    {
        if (m_handOverQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_handOverQueued = false;
                if (m_handOver)
                    m_handOver();
            },
            Qt::QueuedConnection);
    }
    std::function<void()> m_handOver;

    // The selection reader's thread: news of a text being read; only the latest reaches the main thread.
    void postIncoming(IncomingText incoming)
    {
        {
            const std::lock_guard lock(m_incomingMutex);
            m_incoming = std::move(incoming);
        }
        if (m_incomingQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_incomingQueued = false;
                std::optional<IncomingText> latest;
                {
                    const std::lock_guard lock(m_incomingMutex);
                    latest = std::exchange(m_incoming, std::nullopt);
                }
                if (latest && m_onIncoming)
                    m_onIncoming(std::move(*latest));
            },
            Qt::QueuedConnection);
    }
    std::function<void(IncomingText)> m_onIncoming;

private:
    std::atomic<bool> m_queued{false};
    std::atomic<bool> m_handOverQueued{false};
    std::atomic<bool> m_incomingQueued{false};
    std::mutex m_incomingMutex;
    std::optional<IncomingText> m_incoming;
};

struct SystemPasteboardReader::ReadAhead {
    std::mutex mutex;
    // From the first announcement on.
    bool enabled = false;
    // The last change counted.
    qint64 counted = 0;
    // The reads ahead by change: under way (empty) or done and not yet handed over. A change without one was passed
    // over: its read would not fit, or its owner was gone before it could be read.
    std::map<qint64, std::optional<PasteboardSnapshot>> reads;
    qint64 keptBytes = 0;
    // Reads made ahead and kept since the start.
    qint64 readAheadReads = 0;
    std::atomic<qint64> byteCap{0};

    // Reads of changes up to `changeCount` are not wanted any more.
    void dropUpTo(qint64 changeCount)
    {
        while (!reads.empty() && reads.begin()->first <= changeCount) {
            if (const auto& s = reads.begin()->second)
                keptBytes -= bytesOf(*s);
            reads.erase(reads.begin());
        }
    }
    // The last change up to which every one was read ahead or passed over.
    qint64 handled() const
    {
        for (const auto& [count, s] : reads) {
            if (!s)
                return count - 1;
        }
        return counted;
    }
    void keep(PasteboardSnapshot s)
    {
        const auto it = reads.find(s.changeCount);
        if (it == reads.end() || it->second)
            return;
        keptBytes += bytesOf(s);
        ++readAheadReads;
        it->second = std::move(s);
    }
    void pass(qint64 changeCount)
    {
        if (const auto it = reads.find(changeCount); it != reads.end() && !it->second)
            reads.erase(it);
    }
    static qint64 bytesOf(const PasteboardSnapshot& s)
    {
        return (s.imageData ? s.imageData->size() : 0) + (s.rtf ? s.rtf->size() : 0)
               + (s.string ? s.string->size() * qint64(sizeof(QChar)) : 0);
    }
};

SystemPasteboardReader::Options SystemPasteboardReader::defaultOptions()
{
    Options options;
    options.byteCap = ClipboardSettings::maxCapBytes + 1;
    return options;
}

namespace {

bool offersAny(const QByteArrayList& offered, std::initializer_list<const char*> targets)
{
    return std::ranges::any_of(targets, [&offered](const char* t) { return offered.contains(t); });
}

// What the classification reads of an owner beyond its targets, as `readOwnerContent` does: only a plain text is
// read at once, the rest through a whole read.
OwnerChangeReader::Need needOf(const QByteArrayList& offered, std::optional<qint64> ownerPid)
{
    using Need = OwnerChangeReader::Need;
    if (ownerPid == QCoreApplication::applicationPid())
        return Need::nothing;
    if (offered.contains(PasteboardWatcher::passwordHintType.toLatin1()))
        return Need::more;
    if (offered.contains(PasteboardWatcher::concealedType.toLatin1()))
        return Need::nothing;
    if (offersAny(offered, {"text/uri-list", "text/rtf", "application/rtf", "image/png", "image/tiff"}))
        return Need::more;
    if (offered.contains("UTF8_STRING"))
        return Need::text;
    if (offersAny(offered, {"text/plain;charset=utf-8", "STRING"}))
        return Need::more;
    return Need::nothing;
}

// The owner reader's count once it caught up with the server, which a read of the selection's owner of the moment
// belongs to: the selection reader's connection may have heard of a change the owner reader has not read yet. A
// change after the read began overtakes it.
std::optional<qint64> countNow(OwnerChangeReader* owners, const std::atomic<qint64>* count)
{
    if (!count)
        return std::nullopt;
    if (owners)
        (void)owners->catchUp(X11SelectionReader::defaultInactivityTimeout);
    return count->load();
}

// The snapshot an answer makes; none when its text does not fit `room`, which a whole read then decides on.
std::optional<PasteboardSnapshot> snapshotOf(const OwnerChangeReader::Answer& a, qint64 room)
{
    PasteboardSnapshot s;
    s.changeCount = qint64(a.changeCount);
    for (const QByteArray& target : a.targets)
        s.types.append(QString::fromLatin1(target));
    s.ownerPid = a.ownerPid;
    if (a.text) {
        StreamedText text(StreamedText::Encoding::utf8, room);
        text.expect(std::min<qint64>(a.text->size(), std::max<qint64>(room, 0)));
        if (!text.take(*a.text))
            return std::nullopt;
        s.string = text.finish();
    }
    return s;
}

}  // namespace

Expected<std::shared_ptr<SystemPasteboardReader>, QString> SystemPasteboardReader::start(SourceLookup source,
                                                                                         Options options)
{
    X11SelectionReader::Options o;
    o.threadName = QString::fromLatin1(threadName);
    o.displayName = options.displayName;
    o.inactivityTimeout = options.inactivityTimeout;
    o.overallTimeout = options.overallTimeout;
    o.byteCap = options.byteCap;
    o.setupTimeout = options.setupTimeout;
    auto reader = X11SelectionReader::start(std::move(o));
    if (!reader)
        return Unexpected(reader.error());
    // The relay outlives both readers' threads: the reader's destructor ends them before its children go.
    auto relay = std::make_unique<ChangeRelay>();
    auto ahead = std::make_shared<ReadAhead>();
    ahead->byteCap = options.byteCap;
    auto count = std::make_shared<std::atomic<qint64>>(0);

    OwnerChangeReader::Options a;
    a.displayName = options.displayName;
    a.setupTimeout = options.setupTimeout;
    a.inactivityTimeout = options.inactivityTimeout;
    a.changed = [ahead, count](quint64 changeCount) {
        const std::lock_guard lock(ahead->mutex);
        // The count and the reads ahead move together: a hand-over never finds a change it does not know of yet.
        count->store(qint64(changeCount));
        ahead->counted = qint64(changeCount);
        // Past the bound the change is left to the watcher's own read, which may find its owner gone.
        const bool read = ahead->enabled && ahead->reads.size() < size_t(maxReadsAhead)
                          && ahead->byteCap.load() - ahead->keptBytes > 0;
        if (read)
            ahead->reads.emplace(qint64(changeCount), std::nullopt);
        return read;
    };
    a.asked = [r = relay.get()](quint64) { r->post(); };
    // A text's UTF-8 bytes hold at most twice as many once decoded.
    a.textRoom = [ahead] {
        const std::lock_guard lock(ahead->mutex);
        return (ahead->byteCap.load() - ahead->keptBytes) / 2;
    };
    // The selection reader outlives the owner reader, which the reader's destructor ends first.
    // Set once the owner reader started, which it outlives.
    auto owners = std::make_shared<std::atomic<OwnerChangeReader*>>(nullptr);
    a.answered = [ahead, count, r = relay.get(), selection = reader->get(), owners](OwnerChangeReader::Answer answer) {
        const qint64 changeCount = qint64(answer.changeCount);
        if (answer.whole) {
            qint64 room = 0;
            {
                const std::lock_guard lock(ahead->mutex);
                room = ahead->byteCap.load() - ahead->keptBytes;
            }
            // Decoded outside the lock, which the main thread takes; a whole read kept meanwhile may have taken
            // the room, which the whole read of this change then bounds.
            std::optional<PasteboardSnapshot> s = snapshotOf(answer, room);
            {
                const std::lock_guard lock(ahead->mutex);
                if (s && ReadAhead::bytesOf(*s) > ahead->byteCap.load() - ahead->keptBytes)
                    s.reset();
                else if (s && s->ownerPid == QCoreApplication::applicationPid())
                    ahead->pass(changeCount);
                else if (s)
                    ahead->keep(std::move(*s));
            }
            if (s) {
                r->postHandOver();
                return;
            }
        } else if (answer.overtaken || answer.pastRoom) {
            // Past the room, as a whole read refused for want of room: the watcher's own read, with the whole cap,
            // takes it.
            {
                const std::lock_guard lock(ahead->mutex);
                ahead->pass(changeCount);
            }
            r->postHandOver();
            return;
        }
        {
            // The watcher went past the change meanwhile.
            const std::lock_guard lock(ahead->mutex);
            if (!ahead->reads.contains(changeCount))
                return;
        }
        // The targets the owner gave are not asked of it again.
        std::optional<KnownOwner> known;
        if (!answer.targets.isEmpty())
            known = KnownOwner{std::move(answer.targets), answer.ownerPid};
        selection->post([ahead, count, r, changeCount, owners, known](X11SelectionReader::Session& session) {
            readAhead(session, changeCount, countNow(owners->load(), count.get()).value_or(-1), known, *ahead, *r);
        });
    };
    a.need = needOf;
    // Without owner events there is nothing for the owner reader to hear: no second connection is made (a server
    // without XFixes also fails when a client leaves while a selection changes hands).
    auto started = (*reader)->hasOwnerEvents()
                       ? OwnerChangeReader::start(std::move(a))
                       : Expected<std::unique_ptr<OwnerChangeReader>, QString>(std::unique_ptr<OwnerChangeReader>());
    if (!started)
        return Unexpected(started.error());
    if (!*started)
        count.reset();
    owners->store(started->get());
    return std::shared_ptr<SystemPasteboardReader>(new SystemPasteboardReader(std::move(source), std::move(*reader),
                                                                              std::move(*started), std::move(count),
                                                                              relay.release(), std::move(ahead)));
}

SystemPasteboardReader::SystemPasteboardReader(SourceLookup source, std::unique_ptr<X11SelectionReader> reader,
                                               std::unique_ptr<OwnerChangeReader> owners,
                                               std::shared_ptr<std::atomic<qint64>> ownersCount, ChangeRelay* relay,
                                               std::shared_ptr<ReadAhead> ahead)
    : m_source(std::move(source)), m_relay(relay), m_ahead(std::move(ahead)), m_ownersCount(std::move(ownersCount)),
      m_reader(std::move(reader)), m_owners(std::move(owners))
{
    m_relay->setParent(this);
    m_relay->m_handOver = [this] { handOver(); };
}

void SystemPasteboardReader::readAhead(X11SelectionReader::Session& session, qint64 changeCount, qint64 counted,
                                       const std::optional<KnownOwner>& known, ReadAhead& ahead, ChangeRelay& relay)
{
    // A later owner holds the selection: this change's owner can be read no more.
    if (counted != changeCount) {
        {
            const std::lock_guard lock(ahead.mutex);
            ahead.pass(changeCount);
        }
        relay.postHandOver();
        return;
    }
    const qint64 cap = ahead.byteCap.load();
    qint64 room = 0;
    {
        const std::lock_guard lock(ahead.mutex);
        room = cap - ahead.keptBytes;
    }
    // The agent's own copy is served by its main thread and never captured: it is read no further than its
    // targets.
    const qint64 self = QCoreApplication::applicationPid();
    // No more than the room left: the reads kept and the one under way hold the cap and a piece at most.
    PasteboardSnapshot s = read(
        session, room, self, [&relay](IncomingText i) { relay.postIncoming(std::move(i)); }, known);
    s.changeCount = changeCount;
    bool wanted = s.ownerPid != self;
    // Refused for want of room, not for its size: the watcher's own read, with the whole cap, takes it.
    if (room < cap && !s.tooLarge.isEmpty())
        wanted = false;
    {
        const std::lock_guard lock(ahead.mutex);
        // An overtaken read is not kept: the watcher counts its change as missed.
        if (wanted && !s.overtaken)
            ahead.keep(std::move(s));
        else
            ahead.pass(changeCount);
    }
    relay.postHandOver();
}

SystemPasteboardReader::~SystemPasteboardReader()
{
    // The threads end first, so that no job finishes against a reader that is going; the owner reader posts jobs to
    // the selection reader.
    m_owners.reset();
    m_reader.reset();
}

qint64 SystemPasteboardReader::changeCount() const
{
    return m_ownersCount ? m_ownersCount->load() : qint64(m_reader->changeCount());
}

void SystemPasteboardReader::setByteCap(qint64 bytes)
{
    m_reader->setByteCap(bytes);
    m_ahead->byteCap = m_reader->byteCap();
}

qint64 SystemPasteboardReader::byteCap() const
{
    return m_reader->byteCap();
}

void SystemPasteboardReader::setTimeouts(std::chrono::milliseconds inactivity, std::chrono::milliseconds overall)
{
    m_reader->setTimeouts(inactivity, overall);
}

qint64 SystemPasteboardReader::receivedBytes() const
{
    return m_reader->receivedBytes() + (m_owners ? m_owners->receivedBytes() : 0);
}

SystemPasteboardReader::Source SystemPasteboardReader::sourceOnMainThread(std::optional<qint64> ownerPid)
{
    if (!m_source)
        return {};
    if (isMainThread())
        return m_source(ownerPid);
    Source source;
    QMetaObject::invokeMethod(
        this, [this, &source, ownerPid] { source = m_source(ownerPid); }, Qt::BlockingQueuedConnection);
    return source;
}

void SystemPasteboardReader::applySource(PasteboardSnapshot& snapshot, const Source& source)
{
    snapshot.sourceBundleID = source.bundleID;
    snapshot.sourceName = source.name;
    snapshot.ownerBundleIDs = source.ownerBundleIDs;
    snapshot.frontmostBundleID = source.frontmostBundleID;
}

void SystemPasteboardReader::nameSource(PasteboardSnapshot& snapshot) const
{
    if (m_source)
        applySource(snapshot, m_source(snapshot.ownerPid));
}

PasteboardSnapshot SystemPasteboardReader::snapshot()
{
    Q_ASSERT_X(!isMainThread(), Q_FUNC_INFO, "the main thread serves the agent's own selection");
    std::promise<PasteboardSnapshot> promise;
    auto result = promise.get_future();
    m_reader->post([&promise, cap = m_reader->byteCap(), count = m_ownersCount,
                    owners = m_owners.get()](X11SelectionReader::Session& session) {
        const std::optional<qint64> at = countNow(owners, count.get());
        PasteboardSnapshot s = read(session, cap);
        if (at)
            s.changeCount = *at;
        promise.set_value(std::move(s));
    });
    PasteboardSnapshot s;
    try {
        s = result.get();
    } catch (const std::future_error&) {
        return {};  // the reader stopped first
    }
    if (m_source)
        applySource(s, sourceOnMainThread(s.ownerPid));
    return s;
}

void SystemPasteboardReader::readSnapshot(std::function<void(PasteboardSnapshot)> done)
{
    QV_ASSERT_MAIN_THREAD();
    m_reader->post([self = QPointer(this), done = std::move(done), cap = m_reader->byteCap(), relay = m_relay,
                    count = m_ownersCount, owners = m_owners.get()](X11SelectionReader::Session& session) mutable {
        // Changes are counted by the owner reader where there is one; the read is of the owner of the moment.
        const std::optional<qint64> at = countNow(owners, count.get());
        // The relay outlives the reader's thread, which runs this job.
        PasteboardSnapshot s =
            read(session, cap, std::nullopt, [relay](IncomingText i) { relay->postIncoming(std::move(i)); });
        if (at)
            s.changeCount = *at;
        // The reader lives as long as its thread, which runs this job: `self` is still valid to post to.
        QMetaObject::invokeMethod(
            self.data(),
            [self, done = std::move(done), s = std::move(s)]() mutable {
                // A read that ended before the next change is whole even when that change came since: it is
                // delivered, so that a burst of copies loses none that could be read.
                if (self) {
                    self->nameSource(s);
                    done(std::move(s));
                }
                wakeDisplayEvents();
            },
            Qt::QueuedConnection);
    });
}

void SystemPasteboardReader::readChangeAfter(qint64 changeCount, std::function<void(PasteboardSnapshot)> done)
{
    QV_ASSERT_MAIN_THREAD();
    bool enabled = false;
    {
        const std::lock_guard lock(m_ahead->mutex);
        enabled = m_ahead->enabled;
    }
    if (!enabled) {
        readSnapshot(std::move(done));
        return;
    }
    // A read left waiting by a watcher that stopped is dropped: its answer would go to no one.
    m_waitingAfter = changeCount;
    m_waiting = std::move(done);
    handOver();
}

void SystemPasteboardReader::handOver()
{
    if (!m_waiting)
        return;
    std::optional<PasteboardSnapshot> kept;
    bool due = false;
    {
        const std::lock_guard lock(m_ahead->mutex);
        m_ahead->dropUpTo(m_waitingAfter.value_or(0));
        if (!m_ahead->reads.empty()) {
            // The oldest change first: one under way holds up the later ones, which keep the order of the copies.
            auto& [count, s] = *m_ahead->reads.begin();
            due = !s.has_value();
            if (s) {
                kept = std::move(*s);
                m_ahead->keptBytes -= ReadAhead::bytesOf(*kept);
                m_ahead->reads.erase(m_ahead->reads.begin());
            }
        } else {
            due = changeCount() > m_ahead->counted;
        }
    }
    if (due)
        return;  // a read ahead is under way or about to begin: it hands over as it ends
    auto done = std::exchange(m_waiting, {});
    m_waitingAfter.reset();
    if (kept)
        deliver(std::move(*kept), std::move(done));
    else
        readSnapshot(std::move(done));
}

void SystemPasteboardReader::deliver(PasteboardSnapshot snapshot, std::function<void(PasteboardSnapshot)> done)
{
    // Named as the read is handed over, on this thread, which the window service belongs to.
    nameSource(snapshot);
    // Later, not from inside the caller: a burst handed over at once would nest one look in another.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this), done = std::move(done), s = std::move(snapshot)]() mutable {
            if (self)
                done(std::move(s));
        },
        Qt::QueuedConnection);
}

void SystemPasteboardReader::announceIncoming(std::function<void(const IncomingText&)> incoming)
{
    QV_ASSERT_MAIN_THREAD();
    if (!incoming) {
        m_relay->m_onIncoming = {};
        return;
    }
    m_relay->m_onIncoming = [this, incoming = std::move(incoming)](IncomingText i) {
        // Named as a read's hand-over names it.
        nameSource(i.known);
        incoming(i);
    };
}

qint64 SystemPasteboardReader::readAheadBytes() const
{
    const std::lock_guard lock(m_ahead->mutex);
    return m_ahead->keptBytes;
}

qint64 SystemPasteboardReader::readAheadThrough() const
{
    const std::lock_guard lock(m_ahead->mutex);
    return m_ahead->handled();
}

qint64 SystemPasteboardReader::readsKeptAhead() const
{
    const std::lock_guard lock(m_ahead->mutex);
    return m_ahead->readAheadReads;
}

bool SystemPasteboardReader::announceChanges(std::function<void()> changed)
{
    QV_ASSERT_MAIN_THREAD();
    // Without XFixes the counter moves only when the reader asks for the owner: the watcher's timer reads it then.
    if (!m_owners)
        return false;
    m_relay->m_changed = std::move(changed);
    const std::lock_guard lock(m_ahead->mutex);
    if (!m_ahead->enabled) {
        // Changes before this one are the watcher's start, never read ahead.
        m_ahead->enabled = true;
        m_ahead->counted = changeCount();
    }
    return true;
}

}  // namespace qv::clipboard

#include "moc_SystemPasteboardReader.cpp"
