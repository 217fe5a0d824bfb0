#include <memory>
#include <optional>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/UndoStack.h"
#include "ManualRevealScheduler.h"
#include "PlatformX11/X11SelectionReader.h"
#include "QvTestPaths.h"

namespace {

using qv::explorer::ClipboardMode;
using qv::explorer::ClipboardState;
using qv::explorerapp::PasteboardMirror;

ClipboardState mirrorState(ClipboardMode mode, const QStringList& paths)
{
    ClipboardState state;
    if (mode == ClipboardMode::cut)
        state.cut(paths);
    else
        state.copy(paths);
    return state;
}

/// What another program reads of the clipboard through xclip; this process serves it while it waits.
QByteArray mirrorXclipOut(const QString& target)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-t"), target});
    QByteArray bytes;
    if (!qv::test::waitUntil([&] {
            bytes += xclip.readAllStandardOutput();
            return xclip.state() == QProcess::NotRunning;
        })) {
        xclip.kill();
        xclip.waitForFinished(5000);
        return {};
    }
    bytes += xclip.readAllStandardOutput();
    return xclip.exitCode() == 0 ? bytes : QByteArray();
}

/// A program that owns the clipboard in the foreground until killed or replaced.
class MirrorForeignOwner final {
public:
    MirrorForeignOwner(const QString& program, const QStringList& arguments, const QByteArray& input = {})
    {
        m_process.start(program, arguments);
        if (!input.isNull()) {
            m_process.write(input);
            m_process.closeWriteChannel();
        }
    }
    ~MirrorForeignOwner()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess& process() { return m_process; }
    /// Waits for a line of the program's output that starts with `prefix`; false when it ended without one.
    bool waitForLine(const QByteArray& prefix)
    {
        const auto seen = [&]() -> bool {
            m_output += m_process.readAllStandardOutput();
            return m_output.startsWith(prefix) || m_output.contains(QByteArray(QByteArray(1, '\n') + prefix));
        };
        return qv::test::waitUntil([&] { return seen() || m_process.state() == QProcess::NotRunning; }) && seen();
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// What a clipboard holds, as the mirror reads it: bad input is no paste, or a copy, and never a crash.
TEST(PasteboardMirror, StatesFromOffers)
{
    struct Case {
        const char* name;
        QHash<QByteArray, QByteArray> offers;
        std::optional<ClipboardState> expected;
    };
    const QStringList paths{QStringLiteral("/tmp/a b"), QStringLiteral("/tmp/ç")};
    const QByteArray uris = "file:///tmp/a%20b\r\nfile:///tmp/%C3%A7\r\n";
    const Case cases[] = {
        {"a copy", {{"text/uri-list", uris}}, mirrorState(ClipboardMode::copy, paths)},
        {"our cut",
         {{"text/uri-list", uris}, {PasteboardMirror::cutType, "\x01"}},
         mirrorState(ClipboardMode::cut, paths)},
        {"our cut type without its byte still marks a cut",
         {{"text/uri-list", uris}, {PasteboardMirror::cutType, ""}},
         mirrorState(ClipboardMode::cut, paths)},
        {"no cut type: a copy",
         {{"text/uri-list", uris}, {"text/plain", "a b"}},
         mirrorState(ClipboardMode::copy, paths)},
        {"GNOME's cut",
         {{"x-special/gnome-copied-files", "cut\nfile:///tmp/a%20b"}},
         mirrorState(ClipboardMode::cut, {paths[0]})},
        {"KDE's cut",
         {{"text/uri-list", uris}, {"application/x-kde-cutselection", "1"}},
         mirrorState(ClipboardMode::cut, paths)},
        {"web addresses", {{"text/uri-list", "https://example.org/a\n"}}, std::nullopt},
        {"garbage bytes", {{"text/uri-list", QByteArray("\x00\xff\xfe garbage", 11)}}, std::nullopt},
        {"a cut type alone", {{PasteboardMirror::cutType, "\x01"}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto state = PasteboardMirror::stateFromOffers(c.offers);
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(*state, c.expected);
    }
    // An address that is no file names itself, in a cut too, and nothing of its list is taken.
    const QByteArray hostile = "file:///tmp/a%20b\r\nfile:///tmp/y2%00zzz\r\n";
    for (const QHash<QByteArray, QByteArray>& offers :
         {QHash<QByteArray, QByteArray>{{"text/uri-list", hostile}},
          QHash<QByteArray, QByteArray>{{"x-special/gnome-copied-files", "cut\n" + hostile}},
          QHash<QByteArray, QByteArray>{{"text/uri-list", hostile}, {PasteboardMirror::cutType, "\x01"}}}) {
        const auto state = PasteboardMirror::stateFromOffers(offers);
        ASSERT_FALSE(state.has_value());
        EXPECT_EQ(state.error(), QStringLiteral("file:///tmp/y2%00zzz"));
    }
}

// After a paste: a cut is used up when the local marks still are the pasted ones, and the clipboard is emptied
// only when nobody wrote to it since the paste began; a copy changes nothing.
TEST(PasteboardMirror, FinishPasteRules)
{
    const QStringList paths{QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")};
    const ClipboardState cut = mirrorState(ClipboardMode::cut, paths);
    const ClipboardState copy = mirrorState(ClipboardMode::copy, paths);
    const ClipboardState other = mirrorState(ClipboardMode::copy, {QStringLiteral("/tmp/c")});
    struct Case {
        const char* name;
        ClipboardState local;
        ClipboardState pasted;
        quint64 startedAt;  // the mirror without a reader counts 0
        ClipboardState expected;
        bool clipboardEmptied;
    };
    const Case cases[] = {
        {"a cut, untouched", cut, cut, 0, ClipboardState{}, true},
        {"a cut, the clipboard changed meanwhile", cut, cut, 3, ClipboardState{}, false},
        {"a cut, the marks changed meanwhile", other, cut, 0, other, false},
        {"a copy", copy, copy, 0, copy, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PasteboardMirror mirror(nullptr);
        mirror.write(c.pasted);
        ASSERT_TRUE(qv::test::waitUntil(
            [] { return QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/uri-list")); }));
        EXPECT_EQ(mirror.finishPaste(c.local, c.pasted, c.startedAt), c.expected);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const bool empty = !data || !data->hasFormat(QStringLiteral("text/uri-list"));
        EXPECT_EQ(empty, c.clipboardEmptied);
    }
}

class PasteboardMirrorSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
        qv::platform::X11SelectionReader::Options options;
        options.threadName = QStringLiteral("app.quorvelle.explorer.pasteboard");
        // A test session's server is busy with other suites, and xclip waits its turn for the processor: the bounds
        // only limit a failing start or read. The silent owner's test sets short ones of its own.
        options.setupTimeout = std::chrono::seconds(30);
        options.inactivityTimeout = std::chrono::seconds(10);
        options.overallTimeout = std::chrono::seconds(60);
        auto reader = qv::platform::X11SelectionReader::start(options);
        ASSERT_TRUE(reader.has_value()) << qPrintable(reader.error());
        m_reader = std::move(*reader);
        m_mirror = std::make_unique<PasteboardMirror>(m_reader);
        ASSERT_TRUE(m_folder.isValid());
    }

    /// Reads once more and waits for the read to end.
    void readAgain()
    {
        ASSERT_TRUE(qv::test::waitUntil([&] { return !m_mirror->isReading(); }));
        m_mirror->refresh();
        ASSERT_TRUE(qv::test::waitUntil([&] { return !m_mirror->isReading(); }));
    }
    QString file(const QString& name)
    {
        const QString path = m_folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    }

    QTemporaryDir m_folder;
    std::shared_ptr<qv::platform::X11SelectionReader> m_reader;
    std::unique_ptr<PasteboardMirror> m_mirror;
};

// A cut offers the URI list and the private cut type to other programs; pasting it moves the items and empties the
// clipboard.
TEST_F(PasteboardMirrorSessionTest, CutTargetsAndPastingTheCut)
{
    const QString a = file(QStringLiteral("relatório\nfinal.txt"));
    const QString b = file(QStringLiteral("b"));
    QDir(m_folder.path()).mkdir(QStringLiteral("dest"));
    const ClipboardState cut = mirrorState(ClipboardMode::cut, {a, b});
    m_mirror->write(cut);
    const QByteArrayList targets = mirrorXclipOut(QStringLiteral("TARGETS")).split('\n');
    EXPECT_TRUE(targets.contains("text/uri-list"));
    EXPECT_TRUE(targets.contains(PasteboardMirror::cutType));
    EXPECT_TRUE(targets.contains("x-special/gnome-copied-files"));
    EXPECT_TRUE(targets.contains("application/x-kde-cutselection"));
    EXPECT_EQ(mirrorXclipOut(QString::fromLatin1(PasteboardMirror::cutType)), QByteArray(1, '\x01'));

    readAgain();
    ASSERT_EQ(m_mirror->read(), cut);
    const quint64 startedAt = m_mirror->changeCount();
    auto fs = std::make_shared<qv::explorer::DiskFileSystem>();
    QWidget owner;
    qv::explorerapp::test::ManualRevealScheduler manual;
    qv::explorerapp::OperationRunner runner({fs,
                                             new qv::explorer::UndoStack(20, fs, {}, &owner),
                                             std::make_shared<qv::explorerapp::RecordingExplorerDialogs>(),
                                             manual.clock.function(),
                                             manual.scheduler(),
                                             [] {},
                                             {}});
    ClipboardState local = cut;
    bool pasted = false;
    runner.paste(cut, m_folder.filePath(QStringLiteral("dest")), [&] {
        local = m_mirror->finishPaste(local, cut, startedAt);
        pasted = true;
    });
    ASSERT_TRUE(qv::test::waitUntil([&] { return pasted && qv::explorerapp::PendingOperations::count() == 0; }));
    EXPECT_TRUE(local.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(m_folder.filePath(QStringLiteral("dest/relatório\nfinal.txt"))));
    EXPECT_FALSE(mirrorXclipOut(QStringLiteral("TARGETS")).contains("text/uri-list"));
}

// A file list another program copied pastes as a copy; an owner that never answers leaves Paste as it was, and the
// window keeps handling events while the read waits.
TEST_F(PasteboardMirrorSessionTest, ForeignCopiesAndSilentOwners)
{
    const QString a = file(QStringLiteral("a"));
    quint64 held = 0;
    {
        MirrorForeignOwner xclip(QStringLiteral("xclip"),
                                 {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                  QStringLiteral("-t"), QStringLiteral("text/uri-list"), QStringLiteral("-i")},
                                 QUrl::fromLocalFile(a).toEncoded() + "\r\n");
        ASSERT_TRUE(qv::test::waitUntil([&] {
            if (!m_mirror->isReading())
                m_mirror->refresh();
            return m_mirror->read().has_value();
        }));
        EXPECT_EQ(m_mirror->read(), mirrorState(ClipboardMode::copy, {a}));
        // The read that saw xclip's list came after its ownership was counted.
        held = m_reader->changeCount();
    }
    // xclip's exit gives the clipboard up, an owner change of its own: counted before the silent owner's, or the
    // read below could see no owner at all.
    ASSERT_TRUE(qv::test::waitUntil([&] { return m_reader->changeCount() > held; }));
    const quint64 before = m_reader->changeCount();
    MirrorForeignOwner silent(CLIPOWNER_PATH, {QStringLiteral("--hang"), QStringLiteral("--uris"),
                                                               QStringLiteral("file:///elsewhere")});
    ASSERT_TRUE(silent.waitForLine("owner "));
    ASSERT_TRUE(qv::test::waitUntil([&] { return m_reader->changeCount() > before; }));
    m_reader->setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(1500));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    readAgain();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(m_mirror->read(), mirrorState(ClipboardMode::copy, {a}));
}

}  // namespace
