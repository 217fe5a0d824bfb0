#include "ClipboardX11/SystemPasteboardReader.h"

#include <atomic>
#include <deque>
#include <future>
#include <mutex>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include "Clipboard/ClipboardSettings.h"
#include "Clipboard/PasteboardWatcher.h"
#include "Clipboard/StreamedText.h"
#include "ClipboardX11/ImageHeader.h"
#include "PlatformX11/UriList.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qv::clipboard {

namespace {

using platform::X11SelectionReader;
using Kind = TooLargeRepresentation::Kind;

// The tag byte of the payload each representation makes, as the content key has it.
char tagOf(Kind kind)
{
    switch (kind) {
    case Kind::string:
        return char(ClipboardPayload(payload::Text{}).index());
    case Kind::rtf:
        return char(ClipboardPayload(payload::RichText{}).index());
    case Kind::image:
        return char(ClipboardPayload(payload::Image{}).index());
    }
    return 0;
}

struct Read {
    QByteArray bytes;
    std::optional<TooLargeRepresentation> refused;
};

// The first of `targets` the owner offers and converts; a refusal by size ends the search, since a smaller
// form of the same content would be a different item.
std::optional<Read> readFirst(X11SelectionReader::Session& session, const QByteArrayList& offered,
                              std::initializer_list<const char*> targets, Kind kind, qint64 cap)
{
    for (const char* target : targets) {
        if (!offered.contains(target))
            continue;
        Sha256 digest;
        const char tag = tagOf(kind);
        digest.append(QByteArrayView(&tag, 1));
        auto c = session.convert(target, [&digest](QByteArrayView chunk) { digest.append(chunk); });
        if (c.status == X11SelectionReader::Status::read)
            return Read{std::move(c.data), std::nullopt};
        if (c.status == X11SelectionReader::Status::tooLarge)
            return Read{
                {}, TooLargeRepresentation{kind, c.receivedBytes, std::max<qint64>(cap - 1, 0), digest.finishHex()}};
    }
    return std::nullopt;
}

// A text target decoded as its bytes arrive, so that its bytes and its text are never held whole together; a text
// that would hold more than the cap is refused like bytes past it.
struct TextRead {
    std::optional<QString> text;
    std::optional<TooLargeRepresentation> refused;
};

TextRead readText(X11SelectionReader::Session& session, const char* target, qint64 cap)
{
    Sha256 digest;
    const char tag = tagOf(Kind::string);
    digest.append(QByteArrayView(&tag, 1));
    StreamedText text(qstrcmp(target, "STRING") == 0 ? StreamedText::Encoding::latin1 : StreamedText::Encoding::utf8,
                      cap);
    X11SelectionReader::Sink sink;
    sink.expect = [&text](qint64 bytes) { text.expect(bytes); };
    sink.take = [&digest, &text](QByteArrayView chunk) {
        digest.append(chunk);
        return text.take(chunk);
    };
    const auto c = session.stream(target, sink);
    if (c.status == X11SelectionReader::Status::read)
        return TextRead{text.finish(), std::nullopt};
    if (c.status == X11SelectionReader::Status::tooLarge)
        return TextRead{std::nullopt, TooLargeRepresentation{Kind::string, c.receivedBytes,
                                                             std::max<qint64>(cap - 1, 0), digest.finishHex()}};
    return {};
}

PasteboardSnapshot readOwnerContent(X11SelectionReader::Session& session, qint64 byteCap,
                                    std::optional<qint64> notFrom);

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

private:
    std::atomic<bool> m_queued{false};
    std::atomic<bool> m_handOverQueued{false};
};

struct SystemPasteboardReader::ReadAhead {
    std::mutex mutex;
    // From the first announcement on.
    bool enabled = false;
    // The last change read ahead, or passed over, on the reader's thread.
    qint64 handled = 0;
    std::deque<PasteboardSnapshot> kept;
    qint64 keptBytes = 0;
    std::atomic<qint64> byteCap{0};

    // Reads of changes up to `changeCount` are not wanted any more.
    void dropUpTo(qint64 changeCount)
    {
        while (!kept.empty() && kept.front().changeCount <= changeCount) {
            keptBytes -= bytesOf(kept.front());
            kept.pop_front();
        }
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
    // The relay outlives the selection reader's thread: the reader's destructor ends the thread before its
    // children go.
    auto relay = std::make_unique<ChangeRelay>();
    o.ownerChanged = [r = relay.get()](quint64) { r->post(); };
    auto ahead = std::make_shared<ReadAhead>();
    ahead->byteCap = options.byteCap;
    o.changed = [ahead, r = relay.get()](X11SelectionReader::Session& session) { readAhead(session, *ahead, *r); };
    auto reader = X11SelectionReader::start(std::move(o));
    if (!reader)
        return Unexpected(reader.error());
    return std::shared_ptr<SystemPasteboardReader>(
        new SystemPasteboardReader(std::move(source), std::move(*reader), relay.release(), std::move(ahead)));
}

SystemPasteboardReader::SystemPasteboardReader(SourceLookup source, std::unique_ptr<X11SelectionReader> reader,
                                               ChangeRelay* relay, std::shared_ptr<ReadAhead> ahead)
    : m_source(std::move(source)), m_relay(relay), m_ahead(std::move(ahead)), m_reader(std::move(reader))
{
    m_relay->setParent(this);
    m_relay->m_handOver = [this] { handOver(); };
}

void SystemPasteboardReader::readAhead(X11SelectionReader::Session& session, ReadAhead& ahead, ChangeRelay& relay)
{
    const qint64 count = qint64(session.changeCount());
    const qint64 cap = ahead.byteCap.load();
    bool wanted = false;
    {
        const std::lock_guard lock(ahead.mutex);
        // Past the bound the change is left to the watcher's own read, which may find its owner gone.
        wanted = ahead.enabled && ahead.kept.size() < size_t(maxReadsAhead) && ahead.keptBytes < cap;
    }
    PasteboardSnapshot s;
    if (wanted) {
        // The agent's own copy is served by its main thread and never captured: it is read no further than its
        // targets.
        const qint64 self = QCoreApplication::applicationPid();
        s = read(session, cap, self);
        wanted = s.ownerPid != self;
    }
    {
        const std::lock_guard lock(ahead.mutex);
        ahead.handled = count;
        // An overtaken read is not kept: the watcher counts its change as missed.
        if (wanted && !s.overtaken) {
            ahead.keptBytes += ReadAhead::bytesOf(s);
            ahead.kept.push_back(std::move(s));
        }
    }
    relay.postHandOver();
}

SystemPasteboardReader::~SystemPasteboardReader()
{
    // The thread ends first, so that no job finishes against a reader that is going.
    m_reader.reset();
}

qint64 SystemPasteboardReader::changeCount() const
{
    return qint64(m_reader->changeCount());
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
    return m_reader->receivedBytes();
}

SystemPasteboardReader::Source SystemPasteboardReader::sourceOnMainThread()
{
    if (!m_source)
        return {};
    if (isMainThread())
        return m_source();
    Source source;
    QMetaObject::invokeMethod(
        this, [this, &source] { source = m_source(); }, Qt::BlockingQueuedConnection);
    return source;
}

PasteboardSnapshot SystemPasteboardReader::snapshot()
{
    Q_ASSERT_X(!isMainThread(), Q_FUNC_INFO, "the main thread serves the agent's own selection");
    const Source source = sourceOnMainThread();
    std::promise<PasteboardSnapshot> promise;
    auto result = promise.get_future();
    m_reader->post([&promise, cap = m_reader->byteCap()](X11SelectionReader::Session& session) {
        promise.set_value(read(session, cap));
    });
    PasteboardSnapshot s;
    try {
        s = result.get();
    } catch (const std::future_error&) {
        return {};  // the reader stopped first
    }
    s.sourceBundleID = source.bundleID;
    s.sourceName = source.name;
    return s;
}

void SystemPasteboardReader::readSnapshot(std::function<void(PasteboardSnapshot)> done)
{
    QV_ASSERT_MAIN_THREAD();
    const Source source = m_source ? m_source() : Source{};
    m_reader->post([self = QPointer(this), done = std::move(done), source,
                    cap = m_reader->byteCap()](X11SelectionReader::Session& session) mutable {
        PasteboardSnapshot s = read(session, cap);
        s.sourceBundleID = source.bundleID;
        s.sourceName = source.name;
        // The reader lives as long as its thread, which runs this job: `self` is still valid to post to.
        QMetaObject::invokeMethod(
            self.data(),
            [self, done = std::move(done), s = std::move(s)]() mutable {
                // A read that ended before the next change is whole even when that change came since: it is
                // delivered, so that a burst of copies loses none that could be read.
                if (self)
                    done(std::move(s));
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
        if (!m_ahead->kept.empty()) {
            kept = std::move(m_ahead->kept.front());
            m_ahead->keptBytes -= ReadAhead::bytesOf(*kept);
            m_ahead->kept.pop_front();
        } else {
            due = changeCount() > m_ahead->handled;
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
    // The application in front as the read is handed over: the read itself began on the reader's thread.
    const Source source = m_source ? m_source() : Source{};
    snapshot.sourceBundleID = source.bundleID;
    snapshot.sourceName = source.name;
    // Later, not from inside the caller: a burst handed over at once would nest one look in another.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this), done = std::move(done), s = std::move(snapshot)]() mutable {
            if (self)
                done(std::move(s));
        },
        Qt::QueuedConnection);
}

bool SystemPasteboardReader::announceChanges(std::function<void()> changed)
{
    QV_ASSERT_MAIN_THREAD();
    // Without XFixes the counter moves only when the reader asks for the owner: the watcher's timer reads it then.
    if (!m_reader->hasOwnerEvents())
        return false;
    m_relay->m_changed = std::move(changed);
    const std::lock_guard lock(m_ahead->mutex);
    if (!m_ahead->enabled) {
        // Changes before this one are the watcher's start, never read ahead.
        m_ahead->enabled = true;
        m_ahead->handled = changeCount();
    }
    return true;
}

PasteboardSnapshot SystemPasteboardReader::read(X11SelectionReader::Session& session, qint64 byteCap,
                                                std::optional<qint64> notFrom)
{
    PasteboardSnapshot s = readOwnerContent(session, byteCap, notFrom);
    // A conversion the change abandoned left its representation out: the rest would pass for the whole. A change
    // after the last answer leaves the read whole.
    s.overtaken = session.overtaken();
    return s;
}

namespace {

PasteboardSnapshot readOwnerContent(X11SelectionReader::Session& session, qint64 byteCap, std::optional<qint64> notFrom)
{
    PasteboardSnapshot s;
    s.changeCount = qint64(session.changeCount());
    const QByteArrayList offered = session.targets();
    for (const QByteArray& target : offered)
        s.types.append(QString::fromLatin1(target));
    s.ownerPid = session.ownerPid();
    if (notFrom && s.ownerPid == notFrom)
        return s;
    if (offered.contains(PasteboardWatcher::passwordHintType.toLatin1())) {
        const auto hint = session.convert(PasteboardWatcher::passwordHintType.toLatin1());
        if (hint.status == X11SelectionReader::Status::read)
            s.passwordHint = QString::fromUtf8(hint.data).trimmed();
    }
    // Concealed content is read no further.
    if (PasteboardWatcher::isConcealed(s))
        return s;
    if (offered.contains("text/uri-list")) {
        const auto list = session.convert("text/uri-list");
        if (list.status == X11SelectionReader::Status::read)
            s.fileURLs = platform::localFileUrls(list.data);
        if (!s.fileURLs.isEmpty())
            return s;
    }
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}) {
        if (!offered.contains(target))
            continue;
        TextRead text = readText(session, target, byteCap);
        if (text.refused) {
            s.tooLarge.append(*text.refused);
            break;
        }
        if (text.text) {
            s.string = std::move(text.text);
            break;
        }
    }
    if (auto rtf = readFirst(session, offered, {"text/rtf", "application/rtf"}, Kind::rtf, byteCap)) {
        if (rtf->refused)
            s.tooLarge.append(*rtf->refused);
        else
            s.rtf = std::move(rtf->bytes);
    }
    if (auto image = readFirst(session, offered, {"image/png", "image/tiff"}, Kind::image, byteCap)) {
        if (image->refused) {
            s.tooLarge.append(*image->refused);
        } else {
            s.imageSize = ImageHeader::pointSize(image->bytes);
            s.imageData = std::move(image->bytes);
        }
    }
    return s;
}

}  // namespace

}  // namespace qv::clipboard

#include "moc_SystemPasteboardReader.cpp"
