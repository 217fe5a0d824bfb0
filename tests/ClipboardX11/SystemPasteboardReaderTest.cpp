#include <algorithm>
#include <future>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "ClipOwner.h"
#include "Clipboard/PasteboardWatcher.h"
#include "Clipboard/StreamedText.h"
#include "ClipboardX11/OwnerSource.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "ImageIO/ImageFixtures.h"
#include "QuorvelleCore/Foundation/Sha256.h"
#include "QvTestPaths.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;
using windowkit::X11WindowService;

using qv::test::waitUntil;

using Owner = test::ClipOwner;
using test::XclipCopy;

class SystemPasteboardReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        ASSERT_TRUE(m_dir.isValid());
    }

    std::shared_ptr<SystemPasteboardReader> startReader(SystemPasteboardReader::SourceLookup source = {},
                                                        std::optional<qint64> cap = std::nullopt)
    {
        auto options = SystemPasteboardReader::defaultOptions();
        // A test session's server is busy with other suites, and its owners wait their turn for the processor: the
        // bounds only limit a failing read. The tests of silent owners set short ones of their own.
        options.inactivityTimeout = 10s;
        options.overallTimeout = 60s;
        options.setupTimeout = 30s;
        if (cap)
            options.byteCap = *cap;
        auto reader = SystemPasteboardReader::start(std::move(source), options);
        EXPECT_TRUE(reader.has_value()) << qPrintable(reader ? QString() : reader.error());
        return reader ? *reader : nullptr;
    }

    // Starts an owner and waits until the reader has counted its ownership.
    std::unique_ptr<Owner> own(SystemPasteboardReader& reader, const QStringList& args)
    {
        const qint64 before = reader.changeCount();
        auto owner = std::make_unique<Owner>(args);
        EXPECT_TRUE(owner->started());
        EXPECT_TRUE(waitUntil([&] { return reader.changeCount() > before; }));
        return owner;
    }

    std::optional<PasteboardSnapshot> readOnce(SystemPasteboardReader& reader)
    {
        std::optional<PasteboardSnapshot> got;
        reader.readSnapshot([&](PasteboardSnapshot s) { got = std::move(s); });
        waitUntil([&] { return got.has_value(); });
        return got;
    }

    QString file(const QString& name, const QByteArray& bytes) { return test::contentFile(m_dir, name, bytes); }

    QTemporaryDir m_dir;
};

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

TEST_F(SystemPasteboardReaderTest, OnlyWhatTheClassificationNeedsIsAskedFor)
{
    const QByteArray png = image::test::withPngDensity(image::test::pngHeader(200, 100), 5669, 0, 1);
    const QByteArray tiff = image::test::tiffHeader(20, 10);
    const QString pngPath = file(QStringLiteral("a.png"), png);
    const QString tiffPath = file(QStringLiteral("a.tiff"), tiff);
    const QString rtfPath = file(QStringLiteral("a.rtf"), "{\\rtf1 caf\\'e9}");
    const QString junkPath = file(QStringLiteral("junk.png"), "no header here");
    struct Case {
        const char* name;
        QStringList args;
        std::function<void(const PasteboardSnapshot&)> check;
        QByteArrayList unasked;
    };
    const Case cases[] = {
        {"text",
         {QStringLiteral("--text"), QStringLiteral("grüße")},
         [](const PasteboardSnapshot& s) {
             EXPECT_EQ(s.string, QStringLiteral("grüße"));
             EXPECT_TRUE(s.types.contains(QStringLiteral("UTF8_STRING")));
         },
         {"STRING", "text/plain;charset=utf-8", "image/png"}},
        {"rich text",
         {QStringLiteral("--text"), QStringLiteral("café"), QStringLiteral("--rtf"), rtfPath},
         [](const PasteboardSnapshot& s) {
             EXPECT_EQ(s.rtf, QByteArray("{\\rtf1 caf\\'e9}"));
             EXPECT_EQ(PasteboardWatcher::payload(s),
                       ClipboardPayload(payload::RichText{"{\\rtf1 caf\\'e9}", QStringLiteral("café")}));
         },
         {}},
        {"files with an image",
         {QStringLiteral("--png"), pngPath, QStringLiteral("--uris"), QStringLiteral("file:///tmp/one%20a.txt"),
          QStringLiteral("file:///tmp/two")},
         [](const PasteboardSnapshot& s) {
             EXPECT_EQ(s.fileURLs, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/one a.txt")),
                                                QUrl::fromLocalFile(QStringLiteral("/tmp/two"))}));
             EXPECT_FALSE(s.imageData.has_value());
         },
         {"image/png"}},
        {"png with tiff",
         {QStringLiteral("--tiff"), tiffPath, QStringLiteral("--png"), pngPath},
         [&](const PasteboardSnapshot& s) {
             EXPECT_EQ(s.imageData, png);
             ASSERT_TRUE(s.imageSize.has_value());
             EXPECT_EQ(*s.imageSize, (ImageSize{100, 100}));
         },
         {"image/tiff"}},
        {"tiff alone",
         {QStringLiteral("--tiff"), tiffPath},
         [&](const PasteboardSnapshot& s) { EXPECT_EQ(s.imageData, tiff); },
         {}},
        {"image without dimensions",
         {QStringLiteral("--png"), junkPath},
         [](const PasteboardSnapshot& s) {
             EXPECT_EQ(s.imageData, QByteArray("no header here"));
             EXPECT_FALSE(s.imageSize.has_value());
             EXPECT_EQ(PasteboardWatcher::payload(s),
                       ClipboardPayload(payload::Image{"no header here", ImageSize{0, 0}}));
         },
         {}},
        {"password hint",
         {QStringLiteral("--text"), QStringLiteral("hunter2"), QStringLiteral("--password-hint")},
         [](const PasteboardSnapshot& s) {
             EXPECT_TRUE(PasteboardWatcher::isConcealed(s));
             EXPECT_FALSE(s.string.has_value());
         },
         {"UTF8_STRING", "STRING"}},
        {"concealed type",
         {QStringLiteral("--text"), QStringLiteral("hunter2"), QStringLiteral("--concealed")},
         [](const PasteboardSnapshot& s) {
             EXPECT_TRUE(PasteboardWatcher::isConcealed(s));
             EXPECT_FALSE(PasteboardWatcher::item(s, {}, QDateTime::currentDateTimeUtc()).has_value());
         },
         {"UTF8_STRING", "org.nspasteboard.ConcealedType"}},
    };
    const auto reader = startReader();
    ASSERT_TRUE(reader);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto owner = own(*reader, c.args);
        const auto s = readOnce(*reader);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->changeCount, reader->changeCount());
        EXPECT_EQ(s->ownerPid.value_or(-1), owner->pid());
        c.check(*s);
        // The owner's log trails its answers; every read starts with TARGETS.
        EXPECT_TRUE(waitUntil([&] { return owner->requests().contains("TARGETS"); }));
        const QByteArrayList asked = owner->requests();
        EXPECT_EQ(asked.count("TARGETS"), 1);
        for (const QByteArray& target : c.unasked)
            EXPECT_FALSE(asked.contains(target)) << target.constData();
    }
}

TEST_F(SystemPasteboardReaderTest, TheWatcherCapturesChangesAndAsksNothingWhileNothingChanges)
{
    const auto reader = startReader();
    ASSERT_TRUE(reader);
    const auto before = own(*reader, {QStringLiteral("--text"), QStringLiteral("already there")});
    PasteboardWatcher watcher(reader, 1h, [] { return QDateTime::currentDateTimeUtc(); });
    QList<ClipboardItem> items;
    QObject::connect(&watcher, &PasteboardWatcher::captured, [&](const ClipboardItem& i) { items.append(i); });
    watcher.start();
    watcher.poll();
    EXPECT_TRUE(before->requests().isEmpty());

    const auto owner = own(*reader, {QStringLiteral("--text"), QStringLiteral("copied")});
    watcher.poll();
    ASSERT_TRUE(waitUntil([&] { return items.size() == 1; }));
    EXPECT_EQ(items.front().payload(), ClipboardPayload(payload::Text{QStringLiteral("copied")}));
    // The owner's log trails its answers.
    ASSERT_TRUE(waitUntil([&] { return owner->requests().contains("UTF8_STRING"); }));
    const qsizetype asked = owner->requests().size();
    for (int i = 0; i < 5; ++i)
        watcher.poll();
    QCoreApplication::processEvents();
    EXPECT_EQ(owner->requests().size(), asked);
    EXPECT_EQ(items.size(), 1);
}

// The owner changes are announced: with a timer that never fires, each copy is read as it happens, in order.
TEST_F(SystemPasteboardReaderTest, AnnouncedOwnerChangesAreCapturedWithoutPolling)
{
    const auto reader = startReader();
    ASSERT_TRUE(reader);
    PasteboardWatcher watcher(reader, 1h, [] { return QDateTime::currentDateTimeUtc(); });
    QList<ClipboardPayload> texts;
    QObject::connect(&watcher, &PasteboardWatcher::captured,
                     [&](const ClipboardItem& i) { texts.append(i.payload()); });
    watcher.start();
    ASSERT_TRUE(watcher.isAnnounced());
    QList<ClipboardPayload> copied;
    // Each owner takes the selection from the one before, which then ends: one change a copy.
    std::vector<std::unique_ptr<Owner>> owners;
    for (int i = 0; i < 3; ++i) {
        const QString text = QStringLiteral("announced %1 ünï\ncode").arg(i);
        copied.append(payload::Text{text});
        // The next owner comes only once this one was read: the test is about the trigger, not the pace.
        owners.push_back(own(*reader, {QStringLiteral("--text"), text}));
        ASSERT_TRUE(waitUntil([&] { return texts.size() == copied.size(); })) << i;
    }
    EXPECT_EQ(texts, copied);
    EXPECT_EQ(watcher.missedChanges(), 0);
}

TEST_F(SystemPasteboardReaderTest, AnIncrTransferArrivesWhole)
{
    const QByteArray bytes = randomBytes(3 * 1024 * 1024 + 17, 43);
    const QString path = file(QStringLiteral("big.png"), bytes);
    const auto reader = startReader();
    ASSERT_TRUE(reader);
    const auto owner =
        own(*reader, {QStringLiteral("--png"), path, QStringLiteral("--chunk"), QStringLiteral("65536")});
    const auto s = readOnce(*reader);
    ASSERT_TRUE(s.has_value());
    ASSERT_TRUE(s->imageData.has_value());
    EXPECT_EQ(Sha256::hex(*s->imageData), Sha256::hex(bytes));
}

// A capture holds at most its bytes, or the cap, and one property piece: the buffer is made once at the size the
// owner announces (a whole property, or an INCR size hint), so no growth step keeps the old bytes beside a copy,
// and a property past the cap keeps nothing.
TEST_F(SystemPasteboardReaderTest, ACaptureHoldsAtMostItsBytesAndOnePiece)
{
    using platform::X11SelectionReader;
    const QByteArray bytes = randomBytes(3 * 1024 * 1024 + 16, 47);
    const QString path = file(QStringLiteral("peak.png"), bytes);
    struct Case {
        const char* name;
        QStringList args;
        qint64 cap;
        X11SelectionReader::Status status;
        /// Most bytes held at once, on top of one piece.
        qint64 held;
    };
    constexpr qint64 bigCap = qint64(64) << 20;
    const std::vector<Case> cases{
        {"a whole property",
         {QStringLiteral("--incr-above"), QStringLiteral("100000000")},
         bigCap,
         X11SelectionReader::Status::read,
         bytes.size()},
        {"INCR with its size",
         {QStringLiteral("--chunk"), QStringLiteral("65536")},
         bigCap,
         X11SelectionReader::Status::read,
         bytes.size()},
        {"a whole property past the cap",
         {QStringLiteral("--incr-above"), QStringLiteral("100000000")},
         1'000'000,
         X11SelectionReader::Status::tooLarge,
         0},
        {"INCR past the cap",
         {QStringLiteral("--chunk"), QStringLiteral("65536")},
         1'000'000,
         X11SelectionReader::Status::tooLarge,
         1'000'000},
    };
    X11SelectionReader::Options options;
    options.setupTimeout = 30s;
    options.inactivityTimeout = 2s;
    auto started = X11SelectionReader::start(options);
    ASSERT_TRUE(started.has_value()) << qPrintable(started ? QString() : started.error());
    X11SelectionReader& reader = **started;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reader.setByteCap(c.cap);
        const quint64 before = reader.changeCount();
        Owner owner(QStringList{QStringLiteral("--png"), path} + c.args);
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(waitUntil([&] { return reader.changeCount() > before; }));
        std::optional<X11SelectionReader::Conversion> got;
        QByteArray observed;
        std::mutex mutex;
        reader.post([&](X11SelectionReader::Session& session) {
            auto c = session.convert("image/png", [&observed](QByteArrayView chunk) { observed.append(chunk); });
            const std::lock_guard lock(mutex);
            got = std::move(c);
        });
        ASSERT_TRUE(waitUntil([&] {
            const std::lock_guard lock(mutex);
            return got.has_value();
        }));
        const std::lock_guard lock(mutex);
        ASSERT_EQ(got->status, c.status);
        EXPECT_LE(got->peakBytes, c.held + X11SelectionReader::pieceBytes);
        EXPECT_EQ(observed, bytes.left(std::min<qint64>(bytes.size(), c.cap))) << "the observer sees up to the cap";
        if (c.status == X11SelectionReader::Status::read) {
            EXPECT_EQ(Sha256::hex(got->data), Sha256::hex(bytes));
            EXPECT_EQ(got->data.capacity(), got->data.size()) << "nothing reserved beyond the bytes stays";
        } else {
            EXPECT_TRUE(got->data.isEmpty());
            EXPECT_GT(got->receivedBytes, c.cap);
        }
    }
}

// A text is decoded as its bytes arrive: the conversion keeps none of them, the text is whole, and the cap counts
// what the text holds (two bytes a UTF-16 unit), not the bytes sent.
TEST_F(SystemPasteboardReaderTest, ATextIsDecodedAsItArrivesAndCappedByWhatItHolds)
{
    using platform::X11SelectionReader;
    QByteArray bytes;
    while (bytes.size() < 3 * 1024 * 1024)
        bytes += "gr\xC3\xBC\xC3\x9F"
                 "e \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 line\n";
    const QString expected = QString::fromUtf8(bytes);
    const qint64 held = qint64(expected.size()) * 2;
    const QString path = file(QStringLiteral("text.txt"), bytes);
    struct Case {
        const char* name;
        QStringList args;
    };
    const Case cases[] = {
        {"a whole property", {QStringLiteral("--incr-above"), QStringLiteral("100000000")}},
        {"INCR", {QStringLiteral("--chunk"), QStringLiteral("65536")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader = startReader({}, held + 1);
        ASSERT_TRUE(reader);
        {
            const auto owner = own(*reader, QStringList{QStringLiteral("--text-file"), path} + c.args);
            const auto s = readOnce(*reader);
            ASSERT_TRUE(s.has_value());
            ASSERT_TRUE(s->string.has_value());
            EXPECT_TRUE(*s->string == expected);
            EXPECT_TRUE(s->tooLarge.isEmpty());
        }
        // Every byte fits a cap of the bytes sent, but not the text they make.
        for (const qint64 cap : {held - 1, held / 2}) {
            SCOPED_TRACE(cap);
            reader->setByteCap(cap);
            const auto owner = own(*reader, QStringList{QStringLiteral("--text-file"), path} + c.args);
            const auto s = readOnce(*reader);
            ASSERT_TRUE(s.has_value());
            EXPECT_FALSE(s->string.has_value());
            ASSERT_EQ(s->tooLarge.size(), 1);
            EXPECT_EQ(s->tooLarge.front().kind, TooLargeRepresentation::Kind::string);
            if (cap < bytes.size())
                EXPECT_LT(s->tooLarge.front().receivedBytes, bytes.size()) << "stopped once the text held too much";
        }
    }

    // The conversion itself holds one piece at most: the bytes go to the text only.
    X11SelectionReader::Options options;
    options.setupTimeout = 30s;
    auto started = X11SelectionReader::start(options);
    ASSERT_TRUE(started.has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quint64 before = (*started)->changeCount();
        Owner owner(QStringList{QStringLiteral("--text-file"), path} + c.args);
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(waitUntil([&] { return (*started)->changeCount() > before; }));
        std::mutex mutex;
        std::optional<X11SelectionReader::Conversion> got;
        QString text;
        (*started)->post([&](X11SelectionReader::Session& session) {
            StreamedText streamed(StreamedText::Encoding::utf8, held + 1);
            X11SelectionReader::Sink sink;
            sink.expect = [&streamed](qint64 n) { streamed.expect(n); };
            sink.take = [&streamed](QByteArrayView chunk) { return streamed.take(chunk); };
            auto conversion = session.stream("UTF8_STRING", sink);
            const std::lock_guard lock(mutex);
            text = streamed.finish();
            got = std::move(conversion);
        });
        ASSERT_TRUE(waitUntil([&] {
            const std::lock_guard lock(mutex);
            return got.has_value();
        }));
        const std::lock_guard lock(mutex);
        EXPECT_EQ(got->status, X11SelectionReader::Status::read);
        EXPECT_TRUE(got->data.isEmpty());
        EXPECT_LE(got->peakBytes, X11SelectionReader::pieceBytes);
        EXPECT_TRUE(text == expected);
    }
}

// Nothing an owner does holds up the main thread: a hung owner's read ends by its time-out, and queued calls run
// meanwhile.
TEST_F(SystemPasteboardReaderTest, AHungOwnerGivesNothingAndTheMainThreadRunsMeanwhile)
{
    const auto reader = startReader();
    ASSERT_TRUE(reader);
    reader->setTimeouts(300ms, 600ms);
    const auto owner = own(*reader, {QStringLiteral("--text"), QStringLiteral("never sent"), QStringLiteral("--hang")});
    std::optional<PasteboardSnapshot> got;
    bool queuedRanFirst = false;
    reader->readSnapshot([&](PasteboardSnapshot s) { got = std::move(s); });
    QTimer::singleShot(0, [&] { queuedRanFirst = !got.has_value(); });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(queuedRanFirst);
    EXPECT_TRUE(got->types.isEmpty());
    EXPECT_FALSE(PasteboardWatcher::item(*got, {}, QDateTime::currentDateTimeUtc()).has_value());
}

TEST_F(SystemPasteboardReaderTest, AnOwnerDyingMidTransferGivesNoImage)
{
    const QString path = file(QStringLiteral("big.png"), randomBytes(2 * 1024 * 1024, 7));
    const auto reader = startReader();
    ASSERT_TRUE(reader);
    const auto owner =
        own(*reader, {QStringLiteral("--png"), path, QStringLiteral("--die-after"), QStringLiteral("300000")});
    PasteboardSnapshot s;
    bool done = false;
    std::thread worker([&] {
        s = reader->snapshot();
        done = true;
    });
    const bool ended = waitUntil([&] { return done; });
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(s.imageData.has_value());
    EXPECT_TRUE(s.tooLarge.isEmpty());
    // The owner's end is a change: the read comes back overtaken, and the watcher finds no owner at the next. The
    // server's notice of that end may reach the watcher after the read gave up.
    EXPECT_TRUE(s.overtaken);
    EXPECT_TRUE(waitUntil([&] { return reader->changeCount() > s.changeCount; }));
}

// A session whose owner offers one text, and changes after the text's answer or before it.
class ScriptedSession final : public platform::X11SelectionReader::Session {
public:
    explicit ScriptedSession(bool changeBeforeText) : m_changeBeforeText(changeBeforeText) {}
    quint64 changeCount() const override { return 5; }
    bool changed() const override { return m_changed; }
    QByteArrayList targets() override { return {"TARGETS", "UTF8_STRING"}; }
    platform::X11SelectionReader::Status targetsStatus() const override
    {
        return platform::X11SelectionReader::Status::read;
    }
    platform::X11SelectionReader::Conversion convert(const QByteArray&,
                                                     const platform::X11SelectionReader::ChunkObserver&) override
    {
        return {};
    }
    platform::X11SelectionReader::Conversion stream(const QByteArray& target,
                                                    const platform::X11SelectionReader::Sink& sink) override
    {
        platform::X11SelectionReader::Conversion c;
        m_changed = true;
        if (m_changeBeforeText || target != "UTF8_STRING") {
            c.status = platform::X11SelectionReader::Status::abandoned;
            m_overtaken = true;
            return c;
        }
        const QByteArray text("answered first");
        sink.expect(text.size());
        sink.take(text);
        c.status = platform::X11SelectionReader::Status::read;
        c.receivedBytes = text.size();
        return c;
    }
    std::optional<qint64> ownerPid() override { return 77; }
    bool overtaken() const override { return m_overtaken; }

private:
    bool m_changeBeforeText;
    bool m_changed = false;
    bool m_overtaken = false;
};

TEST(SystemPasteboardReaderReadTest, OnlyAChangeBeforeAnAnswerItNeededMarksTheReadOvertaken)
{
    struct Case {
        const char* name;
        bool changeBeforeText;
        bool overtaken;
        std::optional<QString> text;
    };
    const QList<Case> cases{
        {"the owner changed after answering", false, false, QStringLiteral("answered first")},
        {"the owner changed before the text came", true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        ScriptedSession session(c.changeBeforeText);
        const PasteboardSnapshot s = SystemPasteboardReader::read(session, 1 << 20);
        EXPECT_EQ(s.overtaken, c.overtaken) << c.name;
        EXPECT_EQ(s.string, c.text) << c.name;
        EXPECT_EQ(s.changeCount, 5) << c.name;
    }
}

// A read is spoilt only by a change that came before an answer it needed: what the owner answered before it gave the
// selection up is whole, and belongs to that owner; a conversion asked for after the change is given up and spoils
// the read.
TEST_F(SystemPasteboardReaderTest, OnlyAConversionTheOwnerChangeOvertookSpoilsTheRead)
{
    struct Seen {
        platform::X11SelectionReader::Conversion answered;
        bool overtakenAfterAnswer = true;
        std::optional<qint64> ownerPid;
        platform::X11SelectionReader::Conversion late;
        bool overtakenAtEnd = false;
    };
    std::promise<void> answered;
    std::promise<void> secondOwns;
    std::promise<Seen> seen;
    auto secondOwnsFuture = secondOwns.get_future();
    // After the promises: the reader's thread ends before they go, on a failure too.
    platform::X11SelectionReader::Options options;
    options.inactivityTimeout = 10s;
    options.overallTimeout = 60s;
    options.setupTimeout = 30s;
    auto started = platform::X11SelectionReader::start(options);
    ASSERT_TRUE(started.has_value());
    auto& reader = **started;
    const quint64 before = reader.changeCount();
    Owner first({QStringLiteral("--text"), QStringLiteral("first")});
    ASSERT_TRUE(first.started());
    // Asked now: the owner ends when it loses the selection.
    const qint64 firstPid = first.pid();
    ASSERT_TRUE(waitUntil([&] { return reader.changeCount() > before; }));
    reader.post([&](platform::X11SelectionReader::Session& session) {
        Seen r;
        r.answered = session.convert("UTF8_STRING");
        answered.set_value();
        secondOwnsFuture.wait_for(60s);
        r.ownerPid = session.ownerPid();
        r.overtakenAfterAnswer = session.overtaken();
        r.late = session.convert("UTF8_STRING");
        r.overtakenAtEnd = session.overtaken();
        seen.set_value(std::move(r));
    });
    auto answeredFuture = answered.get_future();
    ASSERT_EQ(answeredFuture.wait_for(60s), std::future_status::ready);
    Owner second({QStringLiteral("--text"), QStringLiteral("second")});
    const bool secondStarted = second.started();
    secondOwns.set_value();
    auto seenFuture = seen.get_future();
    ASSERT_EQ(seenFuture.wait_for(60s), std::future_status::ready);
    ASSERT_TRUE(secondStarted);
    const Seen r = seenFuture.get();
    EXPECT_EQ(r.answered.status, platform::X11SelectionReader::Status::read);
    EXPECT_EQ(r.answered.data, QByteArray("first"));
    EXPECT_FALSE(r.overtakenAfterAnswer);
    // The owner the read began with, not the one of the moment.
    EXPECT_EQ(r.ownerPid.value_or(-1), firstPid);
    EXPECT_EQ(r.late.status, platform::X11SelectionReader::Status::abandoned);
    EXPECT_TRUE(r.late.data.isEmpty());
    EXPECT_TRUE(r.overtakenAtEnd);
}

// An owner feeding chunks without end is stopped at the cap: one placeholder, whose key the same content gives
// again.
TEST_F(SystemPasteboardReaderTest, AnEndlessTransferStopsAtTheCapAndRepeatsTheSamePlaceholder)
{
    constexpr qint64 cap = 1'000'000;
    constexpr qint64 chunk = 65'536;
    const QString path = file(QStringLiteral("loop.png"), randomBytes(300'000, 11));
    const auto reader = startReader({}, cap);
    ASSERT_TRUE(reader);
    PasteboardWatcher watcher(reader, 1h, [] { return QDateTime::currentDateTimeUtc(); });
    watcher.setOversizedReason([](qint64 size, qint64 limit) { return QStringLiteral("%1/%2").arg(size).arg(limit); });
    QList<ClipboardItem> items;
    QObject::connect(&watcher, &PasteboardWatcher::captured, [&](const ClipboardItem& i) { items.append(i); });
    watcher.start();
    for (int copy = 1; copy <= 2; ++copy) {
        SCOPED_TRACE(copy);
        const qint64 receivedBefore = reader->receivedBytes();
        const auto owner = own(*reader, {QStringLiteral("--png"), path, QStringLiteral("--endless"),
                                         QStringLiteral("--chunk"), QString::number(chunk)});
        watcher.poll();
        ASSERT_TRUE(waitUntil([&] { return items.size() == copy; }));
        const qint64 received = reader->receivedBytes() - receivedBefore;
        EXPECT_GT(received, cap);
        EXPECT_LE(received, cap + chunk + 1024);  // plus TARGETS
    }
    EXPECT_EQ(items[0].kind(), ItemKind::oversized);
    EXPECT_TRUE(items[0].contentKey().startsWith(u"oversized:"));
    EXPECT_EQ(items[0].contentKey(), items[1].contentKey());
    // The reason names the bytes seen, past the cap by less than a chunk, and the limit.
    const QStringList reason = std::get<payload::Oversized>(items[0].payload()).reason.split(u'/');
    ASSERT_EQ(reason.size(), 2);
    EXPECT_GT(reason[0].toLongLong(), cap);
    EXPECT_LE(reason[0].toLongLong(), cap + chunk);
    EXPECT_EQ(reason[1], QString::number(cap - 1));
}

// An owner that serves one INCR transfer at a time and answers nobody until it ended (as xclip) is carried to the
// end of every transfer begun with it, also past the room of the reads ahead or the cap: the whole read is answered,
// and the owner, once another takes the clipboard, ends.
TEST_F(SystemPasteboardReaderTest, EveryTransferBegunWithAnOwnerServingOneAtATimeIsCarriedToItsEnd)
{
    constexpr qint64 cap = 1'000'000;
    struct Case {
        const char* name;
        QByteArray bytes;
        ItemKind kind;
    };
    // Three UTF-8 bytes a UTF-16 unit: more bytes than the reads ahead have room for (half the cap), a text the
    // cap holds.
    const QByteArray wide = QStringLiteral("中文字").toUtf8().repeated(70'000);
    const Case cases[] = {
        {"past the room of the reads ahead", wide, ItemKind::text},
        {"past the cap", QByteArray("a line of text\n").repeated(200'000), ItemKind::oversized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader = startReader({}, cap);
        ASSERT_TRUE(reader);
        PasteboardWatcher watcher(reader, 1h, [] { return QDateTime::currentDateTimeUtc(); });
        QList<ClipboardItem> items;
        QObject::connect(&watcher, &PasteboardWatcher::captured, [&](const ClipboardItem& i) { items.append(i); });
        watcher.start();
        const QString path = file(QStringLiteral("serial.txt"), c.bytes);
        const auto owner = own(*reader, {QStringLiteral("--text-file"), path, QStringLiteral("--serial")});
        watcher.poll();
        ASSERT_TRUE(waitUntil([&] { return !items.isEmpty(); }));
        ASSERT_EQ(items[0].kind(), c.kind);
        if (c.kind == ItemKind::text) {
            EXPECT_TRUE(std::get<payload::Text>(items[0].payload()).text == QString::fromUtf8(c.bytes));
        }
        const Owner next({QStringLiteral("--text"), QStringLiteral("next")});
        ASSERT_TRUE(next.started());
        EXPECT_TRUE(owner->waitForEnd()) << "the owner still waits for the rest of a transfer to be taken";
    }
}

// Owners that answer wrongly end a read with what could be read, never with a crash or an X error.
TEST_F(SystemPasteboardReaderTest, MisbehavingOwnersEndReadsCleanly)
{
    const QString big = file(QStringLiteral("big.png"), randomBytes(400'000, 3));
    const auto reader = startReader();
    ASSERT_TRUE(reader);
    reader->setTimeouts(300ms, 1s);
    for (const char* mode : {"wrong-type", "wrong-format", "incr-lie", "delete", "no-property"}) {
        SCOPED_TRACE(mode);
        const auto owner = own(*reader, {QStringLiteral("--text"), QStringLiteral("odd"), QStringLiteral("--png"), big,
                                         QStringLiteral("--misbehave"), QString::fromLatin1(mode)});
        const auto s = readOnce(*reader);
        ASSERT_TRUE(s.has_value());
        (void)PasteboardWatcher::item(*s, {}, QDateTime::currentDateTimeUtc());
    }
}

/// A qv-testwin window, activated.
class TextWindow final {
public:
    explicit TextWindow(const QString& wmClass)
    {
        m_process.start(TESTWIN_PATH, {QStringLiteral("--class"), QStringLiteral("qv-testwin,") + wmClass,
                                       QStringLiteral("--title"), QStringLiteral("text window")});
        waitUntil([&] {
            m_out += m_process.readAllStandardOutput();
            return m_out.contains("mapped ") || m_process.state() == QProcess::NotRunning;
        });
        const qsizetype at = m_out.indexOf("window ");
        if (at >= 0)
            m_id = m_out.mid(at + 7, m_out.indexOf('\n', at) - at - 7).trimmed();
        // Mapped is not yet managed: activation goes through the window manager, which must list the window first.
        if (!m_id.isEmpty())
            waitUntil([&] { return managed(); });
    }
    ~TextWindow()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Through the window manager, as a click would; true once the service reports it active.
    bool activate(X11WindowService& service, const QString& wmClass)
    {
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::fromLatin1(m_id)})
            != 0)
            return false;
        return waitUntil([&] {
            const auto focused = service.focusedWindow();
            return focused && focused->bundleID == wmClass;
        });
    }

private:
    bool managed() const
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("-notype"), QStringLiteral("_NET_CLIENT_LIST")});
        if (!xprop.waitForFinished(5000))
            return false;
        bool ok = false;
        const qulonglong id = m_id.toULongLong(&ok, 0);
        if (!ok)
            return false;
        const QByteArray listed = xprop.readAllStandardOutput();
        const qsizetype hash = listed.indexOf('#');
        for (const QByteArray& item : listed.mid(hash + 1).split(','))
            if (item.trimmed().toULongLong(nullptr, 0) == id)
                return true;
        return false;
    }

    QProcess m_process;
    QByteArray m_out;
    QByteArray m_id;
};

QStringList applicationsOf(X11WindowService& service, qint64 pid)
{
    QStringList ids;
    for (const auto& info : service.windows()) {
        if (info.handle.ownerPID == pid && info.bundleID)
            ids.append(*info.bundleID);
    }
    return ids;
}

// The system reader with its announcements hidden.
class UnannouncedReader final : public PasteboardReading {
public:
    explicit UnannouncedReader(std::shared_ptr<SystemPasteboardReader> reader) : m_reader(std::move(reader)) {}
    qint64 changeCount() const override { return m_reader->changeCount(); }
    PasteboardSnapshot snapshot() override { return m_reader->snapshot(); }
    void readSnapshot(std::function<void(PasteboardSnapshot)> done) override
    {
        m_reader->readSnapshot(std::move(done));
    }

private:
    std::shared_ptr<SystemPasteboardReader> m_reader;
};

// The source of a copy is the application of the process that owns the clipboard, named by that process's listed
// windows; a program without one (xclip from a terminal, an owner whose only window is unmapped) names none, and the
// application in front is never taken for it. Read as the agent reads (announced, each owner asked as it comes) and
// as where nothing is announced (polled).
TEST_F(SystemPasteboardReaderTest, ACopyComesFromItsOwnersApplicationNeverFromTheOneInFront)
{
    const auto service = X11WindowService::create(windowkit::PixelScale(1.0));
    ASSERT_TRUE(service);
    TextWindow window(QStringLiteral("QvTextEditor"));
    const auto reader = startReader(ownerSource(*service));
    ASSERT_TRUE(reader);
    struct Case {
        const char* name;
        // xclip, else a qv-clipowner with these arguments.
        QStringList owner;
        std::optional<QString> source;
        bool announced;
    };
    const QStringList unmapped{QStringLiteral("--class"), QStringLiteral("QvHidden"), QStringLiteral("--no-map")};
    const QStringList notes{QStringLiteral("--class"), QStringLiteral("QvNotes")};
    const Case cases[] = {
        {"xclip, announced", {}, std::nullopt, true},
        {"xclip, polled", {}, std::nullopt, false},
        {"an unmapped owner, announced", unmapped, std::nullopt, true},
        {"an unmapped owner, polled", unmapped, std::nullopt, false},
        // Polled, so that its window is surely listed before the read.
        {"an application's window", notes, QStringLiteral("QvNotes"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<PasteboardReading> reading =
            c.announced ? std::shared_ptr<PasteboardReading>(reader) : std::make_shared<UnannouncedReader>(reader);
        PasteboardWatcher watcher(reading, 1h, [] { return QDateTime::currentDateTimeUtc(); });
        QList<ClipboardItem> items;
        QObject::connect(&watcher, &PasteboardWatcher::captured, [&](const ClipboardItem& i) { items.append(i); });
        watcher.start();
        ASSERT_EQ(watcher.isAnnounced(), c.announced);
        ASSERT_TRUE(window.activate(*service, QStringLiteral("QvTextEditor")));
        const QString text = QStringLiteral("copied by ") + QLatin1String(c.name);
        const qint64 before = reader->changeCount();
        std::unique_ptr<XclipCopy> xclip;
        std::unique_ptr<Owner> owner;
        if (c.owner.isEmpty()) {
            xclip = std::make_unique<XclipCopy>(text.toUtf8());
        } else {
            owner = own(*reader, QStringList{QStringLiteral("--text"), text} + c.owner);
            if (c.source)
                ASSERT_TRUE(waitUntil([&] { return applicationsOf(*service, owner->pid()).contains(*c.source); }));
            ASSERT_TRUE(window.activate(*service, QStringLiteral("QvTextEditor")));
        }
        ASSERT_TRUE(waitUntil([&] { return reader->changeCount() > before; }));
        if (!c.announced)
            watcher.poll();
        ASSERT_TRUE(waitUntil([&] { return !items.isEmpty(); }));
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items.front().payload(), ClipboardPayload(payload::Text{text}));
        EXPECT_EQ(items.front().sourceBundleID(), c.source);
        if (!c.source)
            EXPECT_EQ(items.front().sourceName(), std::nullopt);
        // The owner's end is a change too: counted before the next case begins.
        xclip.reset();
        owner.reset();
        ASSERT_TRUE(readOnce(*reader).has_value());
    }
}

// A copy an excluded application makes while another is in front is not recorded; the same copy by an application
// that is not excluded is, and comes from it. A copy by a program without a window (a helper the excluded
// application started, say) while the excluded application is in front is not recorded either.
TEST_F(SystemPasteboardReaderTest, AnExcludedOwnerIsSkippedWhileAnotherApplicationIsInFront)
{
    const auto service = X11WindowService::create(windowkit::PixelScale(1.0));
    ASSERT_TRUE(service);
    TextWindow window(QStringLiteral("QvTextEditor"));
    const auto reader = startReader(ownerSource(*service));
    ASSERT_TRUE(reader);
    // Polled, as where changes go unannounced: the test lists the owner's window and raises the editor before the
    // read, which an announced change would not wait for.
    PasteboardWatcher watcher(std::make_shared<UnannouncedReader>(reader), 1h,
                              [] { return QDateTime::currentDateTimeUtc(); });
    EXPECT_FALSE(watcher.isAnnounced());
    watcher.setRules({{QStringLiteral("QvVault")}, false});
    QList<ClipboardItem> items;
    QObject::connect(&watcher, &PasteboardWatcher::captured, [&](const ClipboardItem& i) { items.append(i); });
    watcher.start();
    for (const char* owner : {"QvVault", "QvNotes"}) {
        SCOPED_TRACE(owner);
        const auto copy = own(*reader, {QStringLiteral("--text"), QStringLiteral("from ") + QLatin1String(owner),
                                        QStringLiteral("--class"), QString::fromLatin1(owner)});
        // The owner's window is listed before the read, so that its process can be looked up.
        ASSERT_TRUE(waitUntil([&] { return applicationsOf(*service, copy->pid()).contains(QLatin1String(owner)); }));
        ASSERT_TRUE(window.activate(*service, QStringLiteral("QvTextEditor")));
        const qsizetype before = items.size();
        watcher.poll();
        // Reads run and deliver in order: once a later read is back, the watcher's has been handled.
        ASSERT_TRUE(readOnce(*reader).has_value());
        if (QLatin1String(owner) == u"QvVault") {
            EXPECT_EQ(items.size(), before);
        } else {
            ASSERT_TRUE(waitUntil([&] { return items.size() == before + 1; }));
            EXPECT_EQ(items.back().sourceBundleID(), QStringLiteral("QvNotes"));
        }
    }
    TextWindow vault(QStringLiteral("QvVault"));
    ASSERT_TRUE(vault.activate(*service, QStringLiteral("QvVault")));
    const qsizetype before = items.size();
    const qint64 count = reader->changeCount();
    const XclipCopy helper("from the vault's helper");
    ASSERT_TRUE(waitUntil([&] { return reader->changeCount() > count; }));
    watcher.poll();
    ASSERT_TRUE(readOnce(*reader).has_value());
    EXPECT_EQ(items.size(), before);
}

// In a burst the reads made ahead never hold more than the cap and a piece: each reads no more than the room the
// kept ones left, and content refused for want of room is read whole by the watcher's own read, not held as refused.
TEST_F(SystemPasteboardReaderTest, ABurstNeverReadsAheadPastTheRoom)
{
    constexpr qint64 MiB = qint64(1) << 20;
    const qint64 cap = 8 * MiB + 1;
    struct Case {
        const char* name;
        const char* option;
        // Bytes held per byte sent.
        qint64 unit;
        QByteArray first;
        QByteArray second;
    };
    // Each first one holds six MiB, so that a second one does not fit beside it.
    const Case cases[] = {
        {"texts", "--text-file", 2, QByteArray(3 * MiB, 'f'), QByteArray(3 * MiB, 's')},
        {"images", "--png", 1, randomBytes(6 * MiB, 5), randomBytes(6 * MiB, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader = startReader({}, cap);
        ASSERT_TRUE(reader);
        if (!reader->announceChanges([] {}))
            GTEST_SKIP() << "the server announces no owner changes: nothing is read ahead";
        const qint64 start = reader->changeCount();
        const auto owned = [&](const QString& path) {
            auto owner = own(
                *reader, {QString::fromLatin1(c.option), path, QStringLiteral("--chunk"), QStringLiteral("262144")});
            EXPECT_TRUE(waitUntil([&] { return reader->readAheadThrough() >= reader->changeCount(); }, 60s));
            return owner;
        };
        const auto firstOwner = owned(file(QStringLiteral("first"), c.first));
        EXPECT_EQ(reader->readAheadBytes(), c.unit * c.first.size());
        const qint64 before = reader->receivedBytes();
        const auto secondOwner = owned(file(QStringLiteral("second"), c.second));
        EXPECT_LE(reader->readAheadBytes(), cap + platform::X11SelectionReader::pieceBytes);
        EXPECT_EQ(reader->readsKeptAhead(), 1);
        EXPECT_LE(reader->receivedBytes() - before,
                  (cap - c.unit * c.first.size()) / c.unit + platform::X11SelectionReader::pieceBytes)
            << "the second was read past the room the first left";

        QList<PasteboardSnapshot> got;
        reader->readChangeAfter(start, [&](PasteboardSnapshot s) { got.append(std::move(s)); });
        ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }));
        reader->readChangeAfter(got.front().changeCount, [&](PasteboardSnapshot s) { got.append(std::move(s)); });
        ASSERT_TRUE(waitUntil([&] { return got.size() == 2; }, 60s));
        for (const auto& [s, bytes] : {std::pair{got[0], c.first}, std::pair{got[1], c.second}}) {
            EXPECT_TRUE(s.tooLarge.isEmpty());
            if (c.unit == 2) {
                ASSERT_TRUE(s.string.has_value());
                EXPECT_TRUE(*s.string == QString::fromLatin1(bytes));
            } else {
                ASSERT_TRUE(s.imageData.has_value());
                EXPECT_TRUE(*s.imageData == bytes);
            }
        }
    }
}

// A text's reader tells, as it arrives, bounds of what it will hold that enclose the text it makes, from a whole
// property or an INCR transfer; not for a text beside an image (which the item would be), one that might not fit, nor
// white space alone, which is never captured.
TEST_F(SystemPasteboardReaderTest, ATextOnItsWayInIsToldWithBoundsThatHold)
{
    QByteArray bytes;
    while (bytes.size() < 3 * 1024 * 1024)
        bytes += "gr\xC3\xBC\xC3\x9F"
                 "e \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 line\n";
    const qint64 held = qint64(QString::fromUtf8(bytes).size()) * 2;
    const QString path = file(QStringLiteral("text.txt"), bytes);
    const QString png = file(QStringLiteral("small.png"), randomBytes(4096, 7));
    const QString blank = file(QStringLiteral("blank.txt"), QByteArray(bytes.size(), ' ') + "\n\t");
    struct Case {
        const char* name;
        QStringList args;
        qint64 cap;
        bool told;
    };
    const Case cases[] = {
        {"a whole property", {QStringLiteral("--incr-above"), QStringLiteral("100000000")}, 4 * held, true},
        {"INCR", {QStringLiteral("--chunk"), QStringLiteral("65536")}, 4 * held, true},
        {"beside an image", {QStringLiteral("--png"), png}, 4 * held, false},
        {"may pass the cap", {QStringLiteral("--chunk"), QStringLiteral("65536")}, held + 1, false},
        {"white space only",
         {QStringLiteral("--text-file"), blank, QStringLiteral("--chunk"), QStringLiteral("65536")},
         4 * held,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader = startReader({}, c.cap);
        ASSERT_TRUE(reader);
        QList<IncomingText> told;
        reader->announceIncoming([&](const IncomingText& i) { told.append(i); });
        const bool ownText = c.args.front() == QLatin1String("--text-file");
        const auto owner = own(*reader, ownText ? c.args : QStringList{QStringLiteral("--text-file"), path} + c.args);
        const auto s = readOnce(*reader);
        ASSERT_TRUE(s.has_value());
        ASSERT_TRUE(s->string.has_value());
        QCoreApplication::processEvents();
        if (!c.told) {
            EXPECT_TRUE(told.isEmpty());
            continue;
        }
        ASSERT_FALSE(told.isEmpty());
        for (const IncomingText& i : told) {
            EXPECT_EQ(i.known.changeCount, s->changeCount);
            EXPECT_EQ(i.known.ownerPid, owner->pid());
            EXPECT_GT(i.leastBytes, 0);
            EXPECT_LE(i.leastBytes, held);
            EXPECT_GE(i.mostBytes, held);
            EXPECT_LT(i.mostBytes, 2 * qint64(bytes.size()) + 16);
        }
    }
}

}  // namespace
}  // namespace qv::clipboard
