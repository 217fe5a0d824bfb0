#include "Clipboard/PasteboardWatcher.h"

#include <QPointer>
#include <QTimer>

#include "Clipboard/ClipboardText.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv::clipboard {

namespace {

using Kind = TooLargeRepresentation::Kind;

const TooLargeRepresentation* refused(const PasteboardSnapshot& s, Kind kind)
{
    for (const TooLargeRepresentation& r : s.tooLarge) {
        if (r.kind == kind)
            return &r;
    }
    return nullptr;
}

// A view: a trimmed copy of a text of hundreds of megabytes would hold it twice while the item is made.
bool usable(const std::optional<QString>& string)
{
    return string && !text::trimmedView(*string).isEmpty();
}

struct Classification {
    std::optional<ClipboardPayload> payload;
    const TooLargeRepresentation* refused = nullptr;
};

// The first rule that matches wins; a representation refused by size stands where its content would have.
Classification classify(const PasteboardSnapshot& s)
{
    if (!s.fileURLs.isEmpty())
        return {payload::Files{s.fileURLs}};
    if (s.imageData)
        return {payload::Image{*s.imageData, s.imageSize.value_or(ImageSize{})}};
    if (const auto* image = refused(s, Kind::image))
        return {std::nullopt, image};
    const auto* string = refused(s, Kind::string);
    const auto* rtf = refused(s, Kind::rtf);
    if (s.rtf && usable(s.string))
        return {payload::RichText{*s.rtf, *s.string}};
    if (rtf && (usable(s.string) || string))
        return {std::nullopt, rtf};
    if (string && (s.rtf || !usable(s.string)))
        return {std::nullopt, string};
    if (usable(s.string))
        return {payload::Text{*s.string}};
    return {};
}

}  // namespace

struct PasteboardWatcher::Build {
    quint64 generation = 0;
    bool finished = false;
    std::optional<ClipboardItem> result;
    IoJob<std::optional<ClipboardItem>> job;
};

PasteboardWatcher::PasteboardWatcher(std::shared_ptr<PasteboardReading> reader, std::chrono::milliseconds interval,
                                     std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), m_reader(std::move(reader)), m_interval(interval), m_now(std::move(now))
{
}

PasteboardWatcher::~PasteboardWatcher()
{
    stop();
}

void PasteboardWatcher::setOversizedReason(ClipboardStore::OversizedReason reason)
{
    m_oversizedReason =
        reason ? std::move(reason) : ClipboardStore::OversizedReason(ClipboardStore::defaultOversizedReason);
}

bool PasteboardWatcher::isRunning() const
{
    return m_timer != nullptr;
}

void PasteboardWatcher::start()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_timer)
        return;
    m_lastChangeCount = m_reader->changeCount();
    m_accountedCount = *m_lastChangeCount;
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(m_interval);
    connect(m_timer, &QTimer::timeout, this, &PasteboardWatcher::poll);
    m_timer->start();
    // The timer stays as a safety net (and for `ticked`) when changes are announced.
    const quint64 generation = m_generation;
    m_announced = m_reader->announceChanges([self = QPointer(this), generation] {
        if (self && self->m_generation == generation)
            self->look();
    });
    m_reader->announceIncoming([self = QPointer(this), generation](const IncomingText& incoming) {
        if (self && self->m_generation == generation)
            self->onIncoming(incoming);
    });
}

void PasteboardWatcher::onIncoming(const IncomingText& incoming)
{
    // The agent's own write is never captured, nor a change already accounted for.
    const qint64 count = incoming.known.changeCount;
    if (count <= m_accountedCount || m_ignoredChangeCount == count)
        return;
    PasteboardSnapshot s = incoming.known;
    if (s.ownerPid && m_ownerApplications)
        s.ownerBundleIDs = m_ownerApplications(*s.ownerPid);
    // The rules as the capture will apply them, to a stand-in for the text.
    s.string = QStringLiteral("-");
    if (!item(s, m_rules, m_now(), m_oversizedReason))
        return;
    Q_EMIT this->incoming(incoming.leastBytes, incoming.mostBytes);
}

void PasteboardWatcher::stop()
{
    delete m_timer;
    m_timer = nullptr;
    m_reading = false;
    ++m_generation;
}

void PasteboardWatcher::poll()
{
    QV_ASSERT_MAIN_THREAD();
    Q_EMIT ticked();
    look();
}

void PasteboardWatcher::look()
{
    QV_ASSERT_MAIN_THREAD();
    // The read under way looks again as it ends: two reads at once could both find the same owner.
    if (m_reading)
        return;
    const qint64 count = m_reader->changeCount();
    if (m_lastChangeCount == count)
        return;
    const qint64 after = m_lastChangeCount.value_or(count);
    // The agent's own write right after what was read is skipped unread; earlier changes of a burst are read first.
    if (m_ignoredChangeCount == count && count == after + 1) {
        m_lastChangeCount = count;
        m_ignoredChangeCount.reset();
        account(count);
        return;
    }
    m_reading = true;
    m_readAfter = after;
    m_lookedCount = count;
    const quint64 generation = m_generation;
    m_reader->readChangeAfter(after, [self = QPointer(this), generation](PasteboardSnapshot snapshot) {
        if (self && self->m_generation == generation)
            self->finishRead(std::move(snapshot));
    });
}

void PasteboardWatcher::finishRead(PasteboardSnapshot snapshot)
{
    m_reading = false;
    // A reader that read ahead may give an earlier change than the one looked at: the next look asks for the one
    // after it. The read may also have begun at a later change: that one is read now.
    m_lastChangeCount = snapshot.changeCount > m_readAfter ? snapshot.changeCount : m_lookedCount;
    const QPointer alive(this);
    if (!snapshot.overtaken) {
        account(snapshot.changeCount);
        if (m_ignoredChangeCount == snapshot.changeCount)
            m_ignoredChangeCount.reset();
        else
            build(std::move(snapshot));
    }
    // `build` may have emitted, and a slot may have stopped or deleted the watcher.
    if (alive && m_timer)
        look();
}

void PasteboardWatcher::account(qint64 changeCount)
{
    if (changeCount > m_accountedCount + 1)
        m_missed += changeCount - m_accountedCount - 1;
    m_accountedCount = std::max(m_accountedCount, changeCount);
}

void PasteboardWatcher::build(PasteboardSnapshot snapshot)
{
    if (snapshot.ownerPid && m_ownerApplications)
        snapshot.ownerBundleIDs = m_ownerApplications(*snapshot.ownerPid);
    const CaptureRules rules = m_rules;
    const QDateTime now = m_now();
    if (m_builds.empty() && !isHeavy(snapshot)) {
        if (auto made = item(snapshot, rules, now, m_oversizedReason))
            Q_EMIT captured(*made);
        return;
    }
    auto build = std::make_shared<Build>();
    build->generation = m_generation;
    build->job = runIo([snapshot = std::move(snapshot), rules, now, reason = m_oversizedReason](std::stop_token) {
        return item(snapshot, rules, now, reason);
    });
    m_builds.push_back(build);
    QFuture<std::optional<ClipboardItem>> future = build->job.future();
    future.then(this, [this, build](std::optional<ClipboardItem> made) {
        build->result = std::move(made);
        build->finished = true;
        deliverFinishedBuilds();
    });
}

void PasteboardWatcher::deliverFinishedBuilds()
{
    while (!m_builds.empty() && m_builds.front()->finished) {
        const std::shared_ptr<Build> done = std::move(m_builds.front());
        m_builds.pop_front();
        if (done->generation == m_generation && done->result)
            Q_EMIT captured(*done->result);
    }
}

bool PasteboardWatcher::isConcealed(const PasteboardSnapshot& s)
{
    return s.types.contains(concealedType) || (s.passwordHint && *s.passwordHint == QLatin1String("secret"));
}

std::optional<ClipboardItem> PasteboardWatcher::item(const PasteboardSnapshot& s, const CaptureRules& rules,
                                                     const QDateTime& now,
                                                     const ClipboardStore::OversizedReason& reason)
{
    if (isConcealed(s))
        return std::nullopt;
    if (rules.ignoresRemoteItems && s.types.contains(remoteType))
        return std::nullopt;
    for (const auto& app : {s.sourceBundleID, s.frontmostBundleID}) {
        if (app && rules.excludedBundleIDs.contains(*app))
            return std::nullopt;
    }
    for (const QString& owner : s.ownerBundleIDs) {
        if (rules.excludedBundleIDs.contains(owner))
            return std::nullopt;
    }
    Classification c = classify(s);
    if (c.refused) {
        const auto& why = reason ? reason : ClipboardStore::OversizedReason(ClipboardStore::defaultOversizedReason);
        return ClipboardItem::placeholder(QUuid::createUuid(), why(c.refused->receivedBytes, c.refused->limitBytes),
                                          c.refused->digest, s.sourceBundleID, s.sourceName, now);
    }
    if (!c.payload)
        return std::nullopt;
    return ClipboardItem(QUuid::createUuid(), std::move(*c.payload), s.sourceBundleID, s.sourceName, now, false);
}

std::optional<ClipboardPayload> PasteboardWatcher::payload(const PasteboardSnapshot& snapshot)
{
    return classify(snapshot).payload;
}

bool PasteboardWatcher::isHeavy(const PasteboardSnapshot& s)
{
    const qint64 total =
        (s.imageData ? s.imageData->size() : 0) + (s.rtf ? s.rtf->size() : 0) + (s.string ? s.string->size() : 0);
    return total >= heavyThreshold;
}

}  // namespace qv::clipboard

#include "moc_PasteboardWatcher.cpp"
