#include <algorithm>
#include <list>

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ClipOwner.h"
#include "Clipboard/PasteboardWatcher.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "ClipboardX11/SystemPasteboardWriter.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "ImageIO/ImageFixtures.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;

using qv::test::waitUntil;

ClipboardItem writtenItem(ClipboardPayload payload)
{
    return ClipboardItem(QUuid::createUuid(), std::move(payload), std::nullopt, std::nullopt,
                         QDateTime::currentDateTimeUtc(), false);
}

struct Output {
    int exitCode = -1;
    QByteArray bytes;
};

// xclip reads from this process, which serves the clipboard only while its events are processed.
Output xclipOut(const QString& target)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-t"), target});
    Output out;
    if (!waitUntil([&] {
            out.bytes += xclip.readAllStandardOutput();
            return xclip.state() == QProcess::NotRunning;
        })) {
        xclip.kill();
        xclip.waitForFinished(5000);
        return out;
    }
    out.bytes += xclip.readAllStandardOutput();
    out.exitCode = xclip.exitStatus() == QProcess::NormalExit ? xclip.exitCode() : -1;
    return out;
}

QByteArrayList offeredTargets()
{
    const Output out = xclipOut(QStringLiteral("TARGETS"));
    return out.exitCode == 0 ? out.bytes.trimmed().split('\n') : QByteArrayList{};
}

QByteArrayList uriLines(const QByteArray& list)
{
    QByteArrayList lines;
    for (const QByteArray& line : list.split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    return lines;
}

using test::XclipCopy;

class ClipboardWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
        ASSERT_TRUE(m_dir.isValid());
        auto options = SystemPasteboardReader::defaultOptions();
        // A test session's server is busy with other suites: the bound only limits a failing start.
        options.setupTimeout = std::chrono::seconds(30);
        auto reader = SystemPasteboardReader::start({}, options);
        ASSERT_TRUE(reader.has_value()) << qPrintable(reader ? QString() : reader.error());
        m_reader = *reader;
        m_writer = std::make_unique<SystemPasteboardWriter>([reader = m_reader] { return reader->changeCount(); });
    }
    void TearDown() override
    {
        if (m_writer)
            QGuiApplication::clipboard()->clear();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<SystemPasteboardReader> m_reader;
    std::unique_ptr<SystemPasteboardWriter> m_writer;
};

// Each payload goes out under the types other applications read, byte for byte; what is left out is not offered.
TEST_F(ClipboardWriterTest, OtherClientsReadWhatWasWritten)
{
    const QByteArray rtf = "{\\rtf1\\ansi {\\b bold} and plain}";
    QByteArray png = image::test::pngHeader(40, 30);
    // Large enough that Qt hands it over incrementally.
    for (int i = 0; i < 600'000; ++i)
        png.append(char(QRandomGenerator::global()->bounded(256)));
    const QByteArray tiff("II*\0\x08\0\0\0tiff bytes", 18);
    const QByteArray shortBytes("\x89PNG", 4);
    const QString a = m_dir.filePath(QStringLiteral("a file.txt"));
    const QString b = m_dir.filePath(QStringLiteral("b-ü.png"));
    const QList<QUrl> urls{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)};

    struct Case {
        const char* name;
        ClipboardPayload payload;
        bool plain;
        QList<std::pair<QString, QByteArray>> reads;
        QByteArrayList absent;
    };
    const Case cases[] = {
        {"text",
         payload::Text{QStringLiteral("héllo\nwörld")},
         false,
         {{QStringLiteral("UTF8_STRING"), "héllo\nwörld"}},
         {"text/rtf", "text/uri-list"}},
        {"rich text",
         payload::RichText{rtf, QStringLiteral("bold and plain")},
         false,
         {{QStringLiteral("text/rtf"), rtf}, {QStringLiteral("UTF8_STRING"), "bold and plain"}},
         {"image/png"}},
        {"rich text as plain text",
         payload::RichText{rtf, QStringLiteral("bold and plain")},
         true,
         {{QStringLiteral("UTF8_STRING"), "bold and plain"}},
         {"text/rtf"}},
        {"png",
         payload::Image{png, {40, 30}},
         false,
         {{QStringLiteral("image/png"), png}},
         {"image/tiff", "UTF8_STRING"}},
        {"tiff", payload::Image{tiff, {1, 1}}, false, {{QStringLiteral("image/tiff"), tiff}}, {"image/png"}},
        {"bytes shorter than a signature",
         payload::Image{shortBytes, {1, 1}},
         false,
         {{QStringLiteral("image/tiff"), shortBytes}},
         {"image/png"}},
        {"files as paths",
         payload::Files{urls},
         true,
         {{QStringLiteral("UTF8_STRING"), (a + u'\n' + b).toUtf8()}},
         {"text/uri-list", "x-special/gnome-copied-files"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 count = m_writer->write(writtenItem(c.payload), c.plain);
        EXPECT_EQ(count, m_reader->changeCount());
        for (const auto& [target, bytes] : c.reads) {
            const Output out = xclipOut(target);
            EXPECT_EQ(out.exitCode, 0) << qPrintable(target);
            EXPECT_TRUE(out.bytes == bytes) << qPrintable(target) << ": " << out.bytes.size() << " bytes";
        }
        const QByteArrayList targets = offeredTargets();
        for (const QByteArray& target : c.absent)
            EXPECT_FALSE(targets.contains(target)) << target.constData();
    }

    // Files: every one of them, as a list and as the file managers' copy.
    const qint64 count = m_writer->write(writtenItem(payload::Files{urls}), false);
    EXPECT_EQ(count, m_reader->changeCount());
    const QByteArrayList encoded{urls[0].toEncoded(), urls[1].toEncoded()};
    EXPECT_EQ(uriLines(xclipOut(QStringLiteral("text/uri-list")).bytes), encoded);
    EXPECT_EQ(xclipOut(QStringLiteral("x-special/gnome-copied-files")).bytes,
              "copy\n" + encoded[0] + '\n' + encoded[1]);
}

// What has no form to paste empties the clipboard, whoever owned it before.
TEST_F(ClipboardWriterTest, NothingToWriteLeavesNoOwner)
{
    const ClipboardItem image = writtenItem(payload::Image{image::test::pngHeader(2, 2), {2, 2}});
    const ClipboardItem placeholder = writtenItem(payload::Oversized{QStringLiteral("too large")});
    for (const bool agentOwnedBefore : {false, true}) {
        for (const auto& [name, item, plain] :
             {std::tuple("image as plain text", image, true), std::tuple("placeholder", placeholder, false)}) {
            SCOPED_TRACE(std::string(name) + (agentOwnedBefore ? ", after a write" : ", after another owner"));
            std::optional<XclipCopy> other;
            if (agentOwnedBefore) {
                (void)m_writer->write(writtenItem(payload::Text{QStringLiteral("before")}), false);
            } else {
                const qint64 before = m_reader->changeCount();
                other.emplace("from another client");
                ASSERT_TRUE(waitUntil([&] { return m_reader->changeCount() > before; }));
                ASSERT_EQ(xclipOut(QStringLiteral("UTF8_STRING")).bytes, "from another client");
            }
            const qint64 count = m_writer->write(item, plain);
            EXPECT_EQ(count, m_reader->changeCount());
            EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
            EXPECT_NE(xclipOut(QStringLiteral("TARGETS")).exitCode, 0);
        }
    }
}

// The agent's own writes never come back as copies, however they interleave with other clients' copies.
TEST_F(ClipboardWriterTest, WritesAreNeverCaptured)
{
    PasteboardWatcher watcher(m_reader, 5ms, [] { return QDateTime::currentDateTimeUtc(); });
    QStringList captured;
    QObject::connect(&watcher, &PasteboardWatcher::captured, &watcher,
                     [&](const ClipboardItem& item) { captured.append(std::get<payload::Text>(item.payload()).text); });
    int ticks = 0;
    QObject::connect(&watcher, &PasteboardWatcher::ticked, &watcher, [&] { ++ticks; });
    watcher.start();

    QStringList copied;
    std::list<XclipCopy> copies;
    for (int i = 0; i < 500; ++i) {
        const qint64 count = m_writer->write(writtenItem(payload::Text{QStringLiteral("written %1").arg(i)}), false);
        watcher.ignoreNextChange(count);
        // Counted: a poll began after the reader had counted the write.
        ASSERT_TRUE(waitUntil([&] { return m_reader->changeCount() >= count; })) << i;
        const int seen = ticks;
        ASSERT_TRUE(waitUntil([&] { return ticks > seen; })) << i;
        if (i % 5 != 4)
            continue;
        const QString text = QStringLiteral("copied %1").arg(i);
        copied.append(text);
        copies.emplace_back(text.toUtf8());
        ASSERT_TRUE(waitUntil([&] { return captured.size() == copied.size(); })) << i;
        // The agent writes after it has heard that it lost the clipboard, as it does when the user picks an item.
        ASSERT_TRUE(waitUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); })) << i;
        if (copies.size() > 4)
            copies.pop_front();
    }
    const QString last = QStringLiteral("copied last");
    copied.append(last);
    copies.emplace_back(last.toUtf8());
    ASSERT_TRUE(waitUntil([&] { return captured.contains(last); }));
    EXPECT_EQ(captured, copied);
}

}  // namespace
}  // namespace qv::clipboard
