#include <future>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Clipboard/PasteboardWatcher.h"
#include "Common/WaitUntil.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;

// An in-memory clipboard: a counter and what a read finds; it counts the reads it answered.
class MemoryReader final : public PasteboardReading {
public:
    qint64 changeCount() const override { return count; }
    PasteboardSnapshot snapshot() override
    {
        ++reads;
        PasteboardSnapshot s = content;
        s.changeCount = count;
        return s;
    }
    void copy(PasteboardSnapshot s)
    {
        content = std::move(s);
        ++count;
    }

    qint64 count = 7;
    PasteboardSnapshot content;
    int reads = 0;
};

PasteboardSnapshot textSnapshot(const QString& text)
{
    PasteboardSnapshot s;
    s.types = {QStringLiteral("UTF8_STRING")};
    s.string = text;
    return s;
}

const QDateTime kWatcherNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

using qv::test::waitUntil;

struct Fixture {
    Fixture() : reader(std::make_shared<MemoryReader>()), watcher(reader, 1h, [] { return kWatcherNow; })
    {
        QObject::connect(&watcher, &PasteboardWatcher::captured,
                         [this](const ClipboardItem& item) { captured.append(item); });
    }
    std::shared_ptr<MemoryReader> reader;
    PasteboardWatcher watcher;
    QList<ClipboardItem> captured;
};

TEST(PasteboardWatcherTest, ContentPresentAtStartIsNotCapturedAndAnUnchangedCountReadsNothing)
{
    Fixture f;
    f.reader->copy(textSnapshot(QStringLiteral("before")));
    QSignalSpy ticks(&f.watcher, &PasteboardWatcher::ticked);
    f.watcher.start();
    EXPECT_TRUE(f.watcher.isRunning());
    f.watcher.poll();
    f.watcher.poll();
    EXPECT_EQ(ticks.size(), 2);
    EXPECT_EQ(f.reader->reads, 0);
    EXPECT_TRUE(f.captured.isEmpty());

    f.reader->copy(textSnapshot(QStringLiteral("after")));
    f.watcher.poll();
    f.watcher.poll();
    EXPECT_EQ(f.reader->reads, 1);
    ASSERT_EQ(f.captured.size(), 1);
    const ClipboardItem item = f.captured.front();
    EXPECT_EQ(item.payload(), ClipboardPayload(payload::Text{QStringLiteral("after")}));
    EXPECT_EQ(item.capturedAt(), kWatcherNow);
}

TEST(PasteboardWatcherTest, AnIgnoredCountIsSkippedOnceAndKeptWhileAnotherComes)
{
    Fixture f;
    f.watcher.start();
    f.watcher.ignoreNextChange(f.reader->count + 1);
    f.reader->copy(textSnapshot(QStringLiteral("own write")));
    f.watcher.poll();
    EXPECT_TRUE(f.captured.isEmpty());
    EXPECT_EQ(f.reader->reads, 0);

    // Another change than the one announced is captured, and the announced count stays ignored.
    f.watcher.ignoreNextChange(f.reader->count + 5);
    f.reader->copy(textSnapshot(QStringLiteral("someone else")));
    f.watcher.poll();
    ASSERT_EQ(f.captured.size(), 1);
    f.reader->count += 4;
    f.reader->content = textSnapshot(QStringLiteral("late own write"));
    f.watcher.poll();
    EXPECT_EQ(f.captured.size(), 1);
}

struct ItemCase {
    const char* name;
    PasteboardSnapshot snapshot;
    CaptureRules rules;
    std::optional<ClipboardPayload> expected;  // nothing: skipped
};

TEST(PasteboardWatcherTest, CaptureRulesAndClassification)
{
    const auto with = [](PasteboardSnapshot s, auto&& change) {
        change(s);
        return s;
    };
    const PasteboardSnapshot text = textSnapshot(QStringLiteral("hello"));
    const QByteArray png("\x89PNG\r\n\x1a\n....", 12);
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))};
    const CaptureRules none;
    const CaptureRules excluding{{QStringLiteral("org.example.vault")}, false};
    const CaptureRules noRemote{{}, true};
    const ItemCase cases[] = {
        {"text", text, none, payload::Text{QStringLiteral("hello")}},
        {"concealed type", with(text, [](auto& s) { s.types << QStringLiteral("org.nspasteboard.ConcealedType"); }),
         none, std::nullopt},
        {"password hint secret", with(text, [](auto& s) { s.passwordHint = QStringLiteral("secret"); }), none,
         std::nullopt},
        {"password hint other", with(text, [](auto& s) { s.passwordHint = QStringLiteral("public"); }), none,
         payload::Text{QStringLiteral("hello")}},
        {"remote kept", with(text, [](auto& s) { s.types << QStringLiteral("com.apple.is-remote-clipboard"); }), none,
         payload::Text{QStringLiteral("hello")}},
        {"remote ignored", with(text, [](auto& s) { s.types << QStringLiteral("com.apple.is-remote-clipboard"); }),
         noRemote, std::nullopt},
        {"frontmost excluded", with(text, [](auto& s) { s.sourceBundleID = QStringLiteral("org.example.vault"); }),
         excluding, std::nullopt},
        {"no frontmost application", text, excluding, payload::Text{QStringLiteral("hello")}},
        {"owner excluded, another in front",
         with(text,
              [](auto& s) {
                  s.sourceBundleID = QStringLiteral("org.example.editor");
                  s.ownerBundleIDs = {QStringLiteral("org.example.other"), QStringLiteral("org.example.vault")};
              }),
         excluding, std::nullopt},
        {"files with an image",
         with(text,
              [&](auto& s) {
                  s.fileURLs = files;
                  s.imageData = png;
              }),
         none, payload::Files{files}},
        {"image without a size", with(PasteboardSnapshot{}, [&](auto& s) { s.imageData = png; }), none,
         payload::Image{png, ImageSize{0, 0}}},
        {"image with a size",
         with(PasteboardSnapshot{},
              [&](auto& s) {
                  s.imageData = png;
                  s.imageSize = ImageSize{100, 50};
              }),
         none, payload::Image{png, ImageSize{100, 50}}},
        {"rtf with blank text",
         with(text,
              [](auto& s) {
                  s.string = QStringLiteral(" \n\t ");
                  s.rtf = "{\\rtf1}";
              }),
         none, std::nullopt},
        {"rtf keeps the spaces",
         with(text,
              [](auto& s) {
                  s.string = QStringLiteral(" a \n");
                  s.rtf = "{\\rtf1 a}";
              }),
         none, payload::RichText{"{\\rtf1 a}", QStringLiteral(" a \n")}},
        {"rtf without text", with(PasteboardSnapshot{}, [](auto& s) { s.rtf = "{\\rtf1 a}"; }), none, std::nullopt},
        {"blank text", textSnapshot(QStringLiteral("\n  \n")), none, std::nullopt},
        {"nothing", PasteboardSnapshot{}, none, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = PasteboardWatcher::item(c.snapshot, c.rules, kWatcherNow);
        ASSERT_EQ(item.has_value(), c.expected.has_value());
        if (item) {
            EXPECT_EQ(item->payload(), *c.expected);
            EXPECT_EQ(item->sourceBundleID(), c.snapshot.sourceBundleID);
            EXPECT_FALSE(item->isPinned());
        }
    }
}

// A representation refused by size becomes the placeholder where its content would have been the payload; its key
// follows what was read, so the same content again is the same placeholder.
TEST(PasteboardWatcherTest, RefusedRepresentationsBecomePlaceholders)
{
    const auto reason = [](qint64 size, qint64 limit) { return QStringLiteral("%1>%2").arg(size).arg(limit); };
    const auto refusal = [](TooLargeRepresentation::Kind kind, QString digest) {
        return TooLargeRepresentation{kind, 1'100, 1'000, digest};
    };
    using Kind = TooLargeRepresentation::Kind;
    struct Case {
        const char* name;
        PasteboardSnapshot snapshot;
        std::optional<QString> key;  // nothing: the item is no placeholder
    };
    PasteboardSnapshot image;
    image.tooLarge = {refusal(Kind::image, QStringLiteral("aa"))};
    PasteboardSnapshot imageWithText = image;
    imageWithText.string = QStringLiteral("caption");
    PasteboardSnapshot string;
    string.tooLarge = {refusal(Kind::string, QStringLiteral("bb"))};
    PasteboardSnapshot rtf;
    rtf.string = QStringLiteral("plain");
    rtf.tooLarge = {refusal(Kind::rtf, QStringLiteral("cc"))};
    PasteboardSnapshot rtfAlone;
    rtfAlone.tooLarge = {refusal(Kind::rtf, QStringLiteral("dd"))};
    PasteboardSnapshot filesWin = image;
    filesWin.fileURLs = {QUrl::fromLocalFile(QStringLiteral("/tmp/x"))};
    const Case cases[] = {
        {"image", image, QStringLiteral("oversized:aa")},
        {"image before text", imageWithText, QStringLiteral("oversized:aa")},
        {"text", string, QStringLiteral("oversized:bb")},
        {"rtf with its text", rtf, QStringLiteral("oversized:cc")},
        {"rtf without text", rtfAlone, std::nullopt},
        {"files win", filesWin, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = PasteboardWatcher::item(c.snapshot, CaptureRules{}, kWatcherNow, reason);
        if (!c.key) {
            EXPECT_TRUE(!item || item->kind() != ItemKind::oversized);
            continue;
        }
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->kind(), ItemKind::oversized);
        EXPECT_EQ(item->contentKey(), *c.key);
        EXPECT_EQ(item->payload(), ClipboardPayload(payload::Oversized{QStringLiteral("1100>1000")}));
    }
    // Concealment still wins over a refusal.
    image.passwordHint = QStringLiteral("secret");
    EXPECT_FALSE(PasteboardWatcher::item(image, CaptureRules{}, kWatcherNow, reason).has_value());
}

TEST(PasteboardWatcherTest, WeightCountsTextUnitsAndBytes)
{
    const struct {
        qsizetype text, rtf, image;
        bool heavy;
    } cases[] = {
        {65'535, 0, 0, false},         {65'536, 0, 0, true}, {30'000, 30'000, 5'535, false},
        {30'000, 30'000, 5'536, true}, {0, 0, 65'536, true},
    };
    for (const auto& c : cases) {
        PasteboardSnapshot s;
        if (c.text)
            s.string = QString(c.text, QLatin1Char('x'));
        if (c.rtf)
            s.rtf = QByteArray(c.rtf, 'r');
        if (c.image)
            s.imageData = QByteArray(c.image, 'i');
        s.fileURLs = {QUrl::fromLocalFile(QStringLiteral("/not/counted"))};
        EXPECT_EQ(PasteboardWatcher::isHeavy(s), c.heavy) << c.text << " " << c.rtf << " " << c.image;
    }
}

TEST(PasteboardWatcherTest, AHeavyItemIsDeliveredBeforeALightOneThatFollows)
{
    Fixture f;
    f.watcher.start();
    f.reader->copy(textSnapshot(QString(3'000'000, QLatin1Char('h'))));
    f.watcher.poll();
    EXPECT_EQ(f.watcher.pendingBuildCount(), 1);
    f.reader->copy(textSnapshot(QStringLiteral("light")));
    f.watcher.poll();
    EXPECT_EQ(f.watcher.pendingBuildCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return f.captured.size() == 2; }));
    const auto items = f.captured;
    EXPECT_EQ(items[0].searchableText().size() > 100, true);
    EXPECT_EQ(items[1].payload(), ClipboardPayload(payload::Text{QStringLiteral("light")}));
    EXPECT_EQ(f.watcher.pendingBuildCount(), 0);
}

/// Holds the jobs started on the I/O pool while it lives: the pool gets one thread, which waits for this to go. A
/// build started meanwhile is still under way when the test acts, however long the test's thread is held up.
class HeldIoPool final {
public:
    HeldIoPool() : m_threads(ioThreadPool().maxThreadCount())
    {
        ioThreadPool().setMaxThreadCount(1);
        m_holder = runIo([gate = m_gate.get_future().share()](std::stop_token) { gate.wait(); });
    }
    ~HeldIoPool()
    {
        m_gate.set_value();
        QFuture<void> holder = m_holder.future();
        holder.waitForFinished();
        ioThreadPool().setMaxThreadCount(m_threads);
    }
    HeldIoPool(const HeldIoPool&) = delete;
    HeldIoPool& operator=(const HeldIoPool&) = delete;

private:
    const int m_threads;
    std::promise<void> m_gate;
    IoJob<void> m_holder;
};

TEST(PasteboardWatcherTest, StopDuringABuildDeliversNothing)
{
    Fixture f;
    auto held = std::make_unique<HeldIoPool>();
    f.watcher.start();
    f.reader->copy(textSnapshot(QString(3'000'000, QLatin1Char('h'))));
    f.watcher.poll();
    ASSERT_EQ(f.watcher.pendingBuildCount(), 1);
    f.watcher.stop();
    EXPECT_FALSE(f.watcher.isRunning());
    held.reset();
    ASSERT_TRUE(waitUntil([&] { return f.watcher.pendingBuildCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.captured.isEmpty());
}

TEST(PasteboardWatcherTest, TheOwnersApplicationsAreLookedUpOnTheMainThread)
{
    Fixture f;
    f.watcher.setRules({{QStringLiteral("org.example.vault")}, false});
    QList<qint64> asked;
    f.watcher.setOwnerApplications([&](qint64 pid) {
        asked.append(pid);
        return pid == 4242 ? QStringList{QStringLiteral("org.example.vault")} : QStringList{};
    });
    f.watcher.start();
    PasteboardSnapshot s = textSnapshot(QStringLiteral("password"));
    s.sourceBundleID = QStringLiteral("org.example.editor");
    s.ownerPid = 4242;
    f.reader->copy(s);
    f.watcher.poll();
    s.ownerPid = 99;
    f.reader->copy(s);
    f.watcher.poll();
    EXPECT_EQ(asked, (QList<qint64>{4242, 99}));
    ASSERT_EQ(f.captured.size(), 1);
    EXPECT_EQ(f.captured.front().sourceBundleID(), QStringLiteral("org.example.editor"));
}

// A clipboard that announces each change as it happens, as X11 does, and whose reads the test ends one by one:
// a read finds the owner of the moment it began, and comes back overtaken when a change came before it ended.
class AnnouncingClipboard final : public PasteboardReading {
public:
    qint64 changeCount() const override { return count; }
    PasteboardSnapshot snapshot() override
    {
        PasteboardSnapshot s = content;
        s.changeCount = count;
        return s;
    }
    void readSnapshot(std::function<void(PasteboardSnapshot)> done) override
    {
        ++reads;
        pending.append({snapshot(), std::move(done)});
    }
    bool announceChanges(std::function<void()> changed) override
    {
        announce = std::move(changed);
        return true;
    }
    void copy(const QString& text)
    {
        content = textSnapshot(text);
        ++count;
        if (announce)
            announce();
    }
    /// Ends the oldest read; false when none is out.
    bool finishRead()
    {
        if (pending.isEmpty())
            return false;
        auto [s, done] = pending.takeFirst();
        s.overtaken = s.changeCount != count && overtakes;
        done(std::move(s));
        return true;
    }

    qint64 count = 3;
    PasteboardSnapshot content;
    std::function<void()> announce;
    QList<std::pair<PasteboardSnapshot, std::function<void(PasteboardSnapshot)>>> pending;
    int reads = 0;
    // Whether a change during a read spoils it; otherwise the read had ended before the change (X11 reads of a
    // finished transfer).
    bool overtakes = true;
};

struct AnnouncedWatch {
    AnnouncedWatch()
        : clipboard(std::make_shared<AnnouncingClipboard>()), watcher(clipboard, 1h, [] { return kWatcherNow; })
    {
        QObject::connect(&watcher, &PasteboardWatcher::captured,
                         [this](const ClipboardItem& item) { texts.append(item.searchableText()); });
        watcher.start();
    }
    std::shared_ptr<AnnouncingClipboard> clipboard;
    PasteboardWatcher watcher;
    QStringList texts;
};

TEST(PasteboardWatcherTest, EveryAnnouncedChangeIsReadAtOnceAndInOrderWithoutTheTimer)
{
    AnnouncedWatch w;
    EXPECT_TRUE(w.watcher.isAnnounced());
    QSignalSpy ticks(&w.watcher, &PasteboardWatcher::ticked);
    QStringList copied;
    for (int i = 0; i < 200; ++i) {
        copied.append(QStringLiteral("copy %1").arg(i));
        w.clipboard->copy(copied.back());
        ASSERT_EQ(w.clipboard->pending.size(), 1) << i;
        ASSERT_TRUE(w.clipboard->finishRead());
    }
    EXPECT_EQ(w.texts, copied);
    EXPECT_EQ(w.clipboard->reads, 200);
    EXPECT_EQ(w.watcher.missedChanges(), 0);
    EXPECT_EQ(ticks.size(), 0);
    // An announcement without a change reads nothing.
    w.clipboard->announce();
    EXPECT_TRUE(w.clipboard->pending.isEmpty());
}

TEST(PasteboardWatcherTest, ABurstDuringAReadIsReadOnceAfterItAndTheGoneOwnersAreCounted)
{
    struct Case {
        const char* name;
        bool overtakes;  // whether the changes during the first read spoil it
        QStringList captured;
        qint64 missed;
    };
    const QList<Case> cases{
        {"the first read ended before the burst", false, {QStringLiteral("a"), QStringLiteral("d")}, 2},
        {"the burst spoiled the first read", true, {QStringLiteral("d")}, 3},
    };
    for (const Case& c : cases) {
        AnnouncedWatch w;
        w.clipboard->overtakes = c.overtakes;
        w.clipboard->copy(QStringLiteral("a"));
        for (const char* text : {"b", "c", "d"})
            w.clipboard->copy(QString::fromLatin1(text));
        // One read at a time: the burst waits for the read under way.
        EXPECT_EQ(w.clipboard->pending.size(), 1) << c.name;
        ASSERT_TRUE(w.clipboard->finishRead()) << c.name;
        // The read that ended looks again at once, and reads the owner of the moment, once.
        ASSERT_EQ(w.clipboard->pending.size(), 1) << c.name;
        w.clipboard->announce();
        w.watcher.poll();
        EXPECT_EQ(w.clipboard->pending.size(), 1) << c.name;
        ASSERT_TRUE(w.clipboard->finishRead()) << c.name;
        EXPECT_FALSE(w.clipboard->finishRead()) << c.name;
        EXPECT_EQ(w.texts, c.captured) << c.name;
        EXPECT_EQ(w.watcher.missedChanges(), c.missed) << c.name;
    }
}

TEST(PasteboardWatcherTest, AReadThatBeganAtALaterChangeIsNotReadAgainAndTheOwnWriteIsSkippedThere)
{
    AnnouncedWatch w;
    w.clipboard->overtakes = false;
    w.clipboard->copy(QStringLiteral("first"));
    // The read finds the next owner already (the reader began it late), and a write of ours after that.
    w.clipboard->pending.front().first = textSnapshot(QStringLiteral("second"));
    w.clipboard->pending.front().first.changeCount = w.clipboard->count + 1;
    w.clipboard->count += 1;
    w.watcher.ignoreNextChange(w.clipboard->count + 1);
    ASSERT_TRUE(w.clipboard->finishRead());
    EXPECT_TRUE(w.clipboard->pending.isEmpty());
    EXPECT_EQ(w.texts, QStringList{QStringLiteral("second")});
    EXPECT_EQ(w.watcher.missedChanges(), 1);

    w.clipboard->copy(QStringLiteral("own write"));
    EXPECT_TRUE(w.clipboard->pending.isEmpty());
    w.clipboard->copy(QStringLiteral("third"));
    ASSERT_TRUE(w.clipboard->finishRead());
    EXPECT_EQ(w.texts, (QStringList{QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_EQ(w.watcher.missedChanges(), 1);
}

TEST(PasteboardWatcherTest, AStoppedWatcherTakesNoAnnouncementAndNoLateRead)
{
    AnnouncedWatch w;
    w.clipboard->copy(QStringLiteral("during the stop"));
    w.watcher.stop();
    ASSERT_TRUE(w.clipboard->finishRead());
    w.clipboard->copy(QStringLiteral("after the stop"));
    EXPECT_TRUE(w.clipboard->pending.isEmpty());
    EXPECT_TRUE(w.texts.isEmpty());
    // A new start reads again, with no read left hanging from before.
    w.watcher.start();
    w.clipboard->copy(QStringLiteral("after the start"));
    ASSERT_TRUE(w.clipboard->finishRead());
    EXPECT_EQ(w.texts, QStringList{QStringLiteral("after the start")});
}

// A clipboard whose reader reads each new owner as its change is announced, and keeps the reads for the watcher: a
// burst during one read is there whole when it ends, but for owners gone before the reader reached them.
class ReadAheadClipboard final : public PasteboardReading {
public:
    qint64 changeCount() const override { return count; }
    PasteboardSnapshot snapshot() override
    {
        PasteboardSnapshot s = content;
        s.changeCount = count;
        return s;
    }
    void readChangeAfter(qint64 after, std::function<void(PasteboardSnapshot)> done) override
    {
        asked.append(after);
        while (!kept.isEmpty() && kept.front().changeCount <= after)
            kept.removeFirst();
        pending.append({kept.isEmpty() ? snapshot() : kept.takeFirst(), std::move(done)});
    }
    bool announceChanges(std::function<void()> changed) override
    {
        announce = std::move(changed);
        return true;
    }
    void copy(const QString& text, bool readAhead = true)
    {
        content = textSnapshot(text);
        ++count;
        if (readAhead)
            kept.append(snapshot());
        announce();
    }
    bool finishRead()
    {
        if (pending.isEmpty())
            return false;
        auto [s, done] = pending.takeFirst();
        done(std::move(s));
        return true;
    }

    qint64 count = 10;
    PasteboardSnapshot content;
    QList<PasteboardSnapshot> kept;
    QList<qint64> asked;
    std::function<void()> announce;
    QList<std::pair<PasteboardSnapshot, std::function<void(PasteboardSnapshot)>>> pending;
};

TEST(PasteboardWatcherTest, ABurstReadAheadIsTakenWholeOneReadAtATimeAndInOrder)
{
    struct Case {
        const char* name;
        QStringList copies;
        // A copy whose owner was gone before the reader reached it: never read ahead.
        QString gone;
        // The agent's own write, announced to the watcher before it is made.
        QString own;
        QStringList captured;
        qint64 missed;
    };
    const QStringList burst{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    const QList<Case> cases{
        {"every copy read ahead", burst, {}, {}, burst, 0},
        {"one owner gone unread",
         burst,
         QStringLiteral("c"),
         {},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")},
         1},
        {"the agent's own write amid the burst",
         burst,
         {},
         QStringLiteral("b"),
         {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")},
         0},
    };
    for (const Case& c : cases) {
        auto clipboard = std::make_shared<ReadAheadClipboard>();
        PasteboardWatcher watcher(clipboard, 1h, [] { return kWatcherNow; });
        QStringList texts;
        QObject::connect(&watcher, &PasteboardWatcher::captured,
                         [&](const ClipboardItem& item) { texts.append(item.searchableText()); });
        watcher.start();
        for (const QString& copy : c.copies) {
            if (copy == c.own)
                watcher.ignoreNextChange(clipboard->count + 1);
            clipboard->copy(copy, copy != c.gone);
        }
        // The first read began at the first copy; the rest came during it.
        int reads = 0;
        while (clipboard->finishRead()) {
            ++reads;
            ASSERT_LE(clipboard->pending.size(), 1) << c.name;
        }
        EXPECT_EQ(texts, c.captured) << c.name;
        EXPECT_EQ(watcher.missedChanges(), c.missed) << c.name;
        EXPECT_EQ(reads, c.captured.size() + (c.own.isEmpty() ? 0 : 1)) << c.name;
        // Each read asks for the change after the one read last.
        EXPECT_EQ(clipboard->asked.front(), 10) << c.name;
        EXPECT_TRUE(std::is_sorted(clipboard->asked.begin(), clipboard->asked.end())) << c.name;
    }
}

TEST(PasteboardWatcherTest, RulesAndSnapshotsInJson)
{
    const CaptureRules rules{{QStringLiteral("b"), QStringLiteral("a")}, true};
    EXPECT_EQ(json::toBytes(rules.toJson()), R"({"excludedBundleIDs":["a","b"],"ignoresRemoteItems":true})");
    EXPECT_EQ(CaptureRules::fromJson(rules.toJson()).value(), rules);
    for (const char* broken : {R"({"excludedBundleIDs":[]})", R"({"ignoresRemoteItems":false})",
                               R"({"excludedBundleIDs":"a","ignoresRemoteItems":false})"}) {
        EXPECT_FALSE(json::decodeBytes<CaptureRules>(broken).has_value()) << broken;
    }
    PasteboardSnapshot s = textSnapshot(QStringLiteral("x"));
    s.changeCount = 12;
    s.rtf = QByteArray("\0\1", 2);
    s.imageSize = ImageSize{1.5, 2};
    s.fileURLs = {QUrl::fromLocalFile(QStringLiteral("/a b"))};
    s.tooLarge = {{TooLargeRepresentation::Kind::image, 5, 4, QStringLiteral("ff")}};
    s.ownerPid = 3;
    const auto back = PasteboardSnapshot::fromJson(s.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->toJson(), s.toJson());
    EXPECT_FALSE(json::decodeBytes<PasteboardSnapshot>(R"({"types":[]})").has_value());
}

}  // namespace
}  // namespace qv::clipboard
