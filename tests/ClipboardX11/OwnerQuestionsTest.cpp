// What each new owner of CLIPBOARD is asked once changes are announced: the owner reader's questions and the whole
// read that follows them, told apart by the requests the owner logs.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ClipOwner.h"
#include "Clipboard/PasteboardWatcher.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "ImageIO/ImageFixtures.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;
using qv::test::waitUntil;
using test::ClipOwner;

class OwnerQuestionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        ASSERT_TRUE(m_dir.isValid());
        auto options = SystemPasteboardReader::defaultOptions();
        // The bounds only limit a failing read on a busy test server.
        options.inactivityTimeout = 10s;
        options.overallTimeout = 60s;
        options.setupTimeout = 30s;
        auto started = SystemPasteboardReader::start({}, options);
        ASSERT_TRUE(started.has_value()) << qPrintable(started ? QString() : started.error());
        m_reader = *started;
        if (!m_reader->announceChanges([] {}))
            GTEST_SKIP() << "the server announces no owner changes: nothing is asked ahead";
        m_read = m_reader->changeCount();
    }

    // Waits until the reader counted an owner change and read it ahead.
    bool changedAndReadAhead(qint64 before)
    {
        return waitUntil([&] { return m_reader->changeCount() > before; })
               && waitUntil([&] { return m_reader->readAheadThrough() >= m_reader->changeCount(); });
    }

    // The next change read ahead, as the watcher takes it.
    std::optional<PasteboardSnapshot> next()
    {
        std::optional<PasteboardSnapshot> got;
        m_reader->readChangeAfter(m_read, [&](PasteboardSnapshot s) { got = std::move(s); });
        if (!waitUntil([&] { return got.has_value(); }))
            return std::nullopt;
        m_read = got->changeCount;
        return got;
    }

    QString file(const QString& name, const QByteArray& bytes) { return test::contentFile(m_dir, name, bytes); }

    QTemporaryDir m_dir;
    std::shared_ptr<SystemPasteboardReader> m_reader;
    qint64 m_read = 0;
};

// An owner offering more than a plain text is read whole after the owner reader asked for its targets: the whole
// read takes them from there and never asks the owner for them a second time.
TEST_F(OwnerQuestionsTest, AnOwnerWithRicherContentIsAskedForItsTargetsOnce)
{
    const QByteArray png = image::test::pngHeader(20, 10);
    struct Case {
        const char* name;
        QStringList args;
        // The last request the whole read makes: once the owner logged it, it logged every request before it.
        QByteArray last;
        std::function<void(const PasteboardSnapshot&)> check;
    };
    const Case cases[] = {
        {"rich text",
         {QStringLiteral("--text"), QStringLiteral("café"), QStringLiteral("--rtf"),
          file(QStringLiteral("a.rtf"), "{\\rtf1 caf\\'e9}")},
         "text/rtf",
         [](const PasteboardSnapshot& s) {
             EXPECT_EQ(s.rtf, QByteArray("{\\rtf1 caf\\'e9}"));
             EXPECT_EQ(s.string, QStringLiteral("café"));
         }},
        {"files",
         {QStringLiteral("--uris"), QStringLiteral("file:///tmp/one%20a.txt")},
         "text/uri-list",
         [](const PasteboardSnapshot& s) {
             EXPECT_EQ(s.fileURLs, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/one a.txt"))});
         }},
        {"image",
         {QStringLiteral("--png"), file(QStringLiteral("a.png"), png)},
         "image/png",
         [&](const PasteboardSnapshot& s) { EXPECT_EQ(s.imageData, png); }},
        {"password hint",
         {QStringLiteral("--text"), QStringLiteral("hunter2"), QStringLiteral("--password-hint")},
         "x-kde-passwordManagerHint",
         [](const PasteboardSnapshot& s) {
             EXPECT_TRUE(PasteboardWatcher::isConcealed(s));
             EXPECT_FALSE(s.string.has_value());
         }},
    };
    // Each owner holds the selection until the next takes it: an owner ending first would be a change of its own.
    std::unique_ptr<ClipOwner> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = m_reader->changeCount();
        previous = std::make_unique<ClipOwner>(c.args);
        ClipOwner& owner = *previous;
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(changedAndReadAhead(before));
        const auto s = next();
        ASSERT_TRUE(s.has_value());
        EXPECT_FALSE(s->overtaken);
        EXPECT_EQ(s->ownerPid.value_or(-1), owner.pid());
        c.check(*s);
        ASSERT_TRUE(owner.waitForLine("request " + c.last));
        EXPECT_EQ(owner.requests().count("TARGETS"), 1) << owner.requests().join(' ').constData();
    }
}

// A program whose last copy was a plain text is asked for the next copy's text together with its targets, before
// they are known. When the targets mark the copy concealed (a password manager's), that text is dropped unread:
// nothing of it is captured, and its bytes are never taken from the server.
TEST_F(OwnerQuestionsTest, AnEarlyTextIsDroppedUnreadWhenTheTargetsConcealIt)
{
    const QByteArray secret(16 * 1024, 's');
    const qint64 before = m_reader->changeCount();
    ClipOwner owner({QStringLiteral("--text-file"), file(QStringLiteral("secret.txt"), secret),
                     QStringLiteral("--incr-above"), QStringLiteral("100000000")});
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(changedAndReadAhead(before));
    const auto plain = next();
    ASSERT_TRUE(plain.has_value());
    ASSERT_EQ(plain->string, QString::fromLatin1(secret));
    ASSERT_TRUE(owner.waitForLine("sent UTF8_STRING"));

    const qint64 received = m_reader->receivedBytes();
    const qint64 plainCount = m_reader->changeCount();
    owner.tell("conceal");
    ASSERT_TRUE(changedAndReadAhead(plainCount));
    const auto concealed = next();
    ASSERT_TRUE(concealed.has_value());
    EXPECT_TRUE(concealed->types.contains(PasteboardWatcher::concealedType));
    EXPECT_FALSE(concealed->string.has_value());
    EXPECT_FALSE(PasteboardWatcher::item(*concealed, {}, QDateTime::currentDateTimeUtc()).has_value());
    // It was asked for early (the test would say nothing otherwise), and no more than the targets came.
    EXPECT_TRUE(waitUntil([&] { return owner.requests().count("UTF8_STRING") == 2; }))
        << owner.requests().join(' ').constData();
    EXPECT_LT(m_reader->receivedBytes() - received, secret.size());
}

// A program that copies each text from a process of its own (xclip from a terminal: a new client each time) and
// copied a plain text last is asked for the next one's text as soon as the server names its process, before its
// targets came: an owner that holds its copy for milliseconds answers both in one turn of the processor. Here the
// second owner never answers its first question (its targets), and is asked for its text all the same.
TEST_F(OwnerQuestionsTest, AProgramThatCopiedAPlainTextIsAskedForTheNextTextInANewProcessAtOnce)
{
    const qint64 before = m_reader->changeCount();
    auto first = std::make_unique<ClipOwner>(QStringList{QStringLiteral("--text"), QStringLiteral("first")});
    ASSERT_TRUE(first->started());
    ASSERT_TRUE(changedAndReadAhead(before));
    const auto plain = next();
    ASSERT_TRUE(plain.has_value());
    ASSERT_EQ(plain->string, QStringLiteral("first"));

    const qint64 firstCount = m_reader->changeCount();
    ClipOwner second(
        {QStringLiteral("--text"), QStringLiteral("second"), QStringLiteral("--ignore-first"), QStringLiteral("1")});
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.waitForLine("request UTF8_STRING")) << second.requests().join(' ').constData();
    EXPECT_EQ(second.requests().mid(0, 2), (QByteArrayList{"TARGETS", "UTF8_STRING"}))
        << "asked for its text only once its targets came";
    ASSERT_TRUE(changedAndReadAhead(firstCount));
    const auto got = next();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->string, QStringLiteral("second"));
}

// An owner that serves one INCR transfer at a time and drops every other request meanwhile, as xclip does, has its
// text captured whole, also one longer than a property the owner reader reads at once: the owner reader carries on
// the transfer it began rather than leaving the owner waiting for it and deaf to the whole read.
TEST_F(OwnerQuestionsTest, ATextSentByIncrFromAnOwnerServingOneTransferAtATimeArrivesWhole)
{
    struct Case {
        const char* name;
        qsizetype bytes;
    };
    const Case cases[] = {
        {"shorter than a property read at once", 600 * 1024},
        {"longer", 3 * 1024 * 1024 + 5},
    };
    const QByteArray line = QStringLiteral("ação, café e pão\n").toUtf8();
    std::unique_ptr<ClipOwner> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = line.repeated(c.bytes / line.size() + 1).left(c.bytes);
        const qint64 before = m_reader->changeCount();
        previous = std::make_unique<ClipOwner>(QStringList{
            QStringLiteral("--text-file"), file(QStringLiteral("long.txt"), text), QStringLiteral("--serial")});
        ASSERT_TRUE(previous->started());
        ASSERT_TRUE(changedAndReadAhead(before));
        const auto s = next();
        ASSERT_TRUE(s.has_value());
        EXPECT_FALSE(s->overtaken);
        ASSERT_TRUE(s->string.has_value()) << previous->requests().join(' ').constData();
        EXPECT_EQ(s->string->size(), QString::fromUtf8(text).size());
        EXPECT_TRUE(*s->string == QString::fromUtf8(text));
    }
}

}  // namespace
}  // namespace qv::clipboard
