// The built editor as the user meets it: started as a process in the test session, driven with xdotool and
// wmctrl, observed through its windows, its files and its bus name. Nothing here waits for time: every wait is
// for something to become true, with a bound.
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "Common/ByteArguments.h"
#include "NotesCore/NotesRecentFiles.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/BundleManifest.h"
#include "QuorvelleCore/Satellites/SatelliteLanguage.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"

namespace qv::notesapp {
namespace {

// Bounds a failing wait only; a loaded machine takes many seconds to start a program.
constexpr int kBound = 60000;

QString run(const QString& program, const QStringList& arguments, int* status = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kBound);
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

class NotesProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs inside scripts/test-session";
        QString problem;
        ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << problem.toStdString();
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"config", "data", "runtime", "home", "files"})
            QDir(m_root.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(path("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        m_environment.insert(QStringLiteral("HOME"), path("home"));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.remove(QStringLiteral("QV_TEST_WIDGETS"));
    }

    void TearDown() override
    {
        for (const auto& editor : m_editors) {
            if (editor->state() != QProcess::NotRunning) {
                editor->kill();
                editor->waitForFinished(kBound);
            }
        }
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString draftsFolder() const { return path(QStringLiteral("data/Quorvelle/Notes")); }

    /// `arguments`: texts of the file-name codec, whose bytes reach the editor.
    QProcess* launch(const QStringList& arguments, const QString& program = QV_NOTES_PATH)
    {
        auto editor = std::make_unique<QProcess>();
        editor->setProcessEnvironment(m_environment);
        editor->setProcessChannelMode(QProcess::SeparateChannels);
        const test::ProgramLine line = test::withByteArguments(program, arguments);
        editor->start(line.program, line.arguments);
        EXPECT_TRUE(editor->waitForStarted(kBound));
        m_editors.push_back(std::move(editor));
        return m_editors.back().get();
    }

    /// The titles of the session's windows, one per line.
    static QString windows() { return run(QStringLiteral("wmctrl"), {QStringLiteral("-l")}); }

    static bool hasWindow(const QString& title) { return windows().contains(title); }

    static bool waitForWindow(const QString& title)
    {
        return QTest::qWaitFor([&] { return hasWindow(title); }, kBound);
    }

    /// Makes the window whose title holds `title` active and sends it keys and text, as a user would.
    static void activate(const QString& title)
    {
        run(QStringLiteral("wmctrl"), {QStringLiteral("-a"), title});
        (void)QTest::qWaitFor(
            [&] {
                const QString active = run(QStringLiteral("xdotool"),
                                           {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
                return active.contains(title);
            },
            kBound);
    }
    /// Presses a key in the question window whose title is `title`.
    static void answer(const QString& title, const QString& keys)
    {
        activate(title);
        key(keys);
    }
    /// A click in the empty space under the last line puts the caret at the end of the text.
    static void clickBelowTheText(const QString& title)
    {
        const QString window =
            run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), title})
                .section(u'\n', 0, 0)
                .trimmed();
        const QString geometry = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
        const int height =
            geometry.section(QStringLiteral("Geometry: "), 1).section(u'x', 1).section(u'\n', 0, 0).toInt();
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("200"),
             QString::number(height - 80), QStringLiteral("click"), QStringLiteral("1")});
    }
    static void key(const QString& keys) { run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }
    static void type(const QString& text) { run(QStringLiteral("xdotool"), {QStringLiteral("type"), text}); }

    /// Compared without loading both into the test's log on a mismatch.
    static QByteArray fileHead(const QString& file, qint64 bytes)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.read(bytes) : QByteArray("(unreadable)");
    }

    static bool contentsEqual(const QString& file, const QByteArray& expected)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) && in.readAll() == expected;
    }

    QStringList drafts() const { return QDir(draftsFolder()).entryList({QStringLiteral("*.json")}, QDir::Files); }
    QByteArray draftsText() const
    {
        QByteArray all;
        for (const QString& name : drafts()) {
            QFile file(QDir(draftsFolder()).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    static bool busNameOwned()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("app.quorvelle.notes"));
    }

    static bool waitForExit(QProcess* editor, int* status)
    {
        if (!editor->waitForFinished(kBound))
            return false;
        *status = editor->exitStatus() == QProcess::NormalExit ? editor->exitCode() : -1;
        return true;
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_editors;
};

// Windows-1252 bytes and the file's line breaks come back from a save exactly as they were, with only the
// typed character added.
TEST_F(NotesProcessTest, savingChangesOnlyTheTypedByte)
{
    const QByteArray original("first\r\nsecond\r\nthird \x93quoted\x94\r\nlast\r\n");
    const QString file = path(QStringLiteral("files/mixed.txt"));
    const QString copy = path(QStringLiteral("files/original.txt"));
    for (const QString& target : {file, copy}) {
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(original);
    }
    launch({file});
    ASSERT_TRUE(waitForWindow(QStringLiteral("mixed.txt")));
    activate(QStringLiteral("mixed.txt"));
    clickBelowTheText(QStringLiteral("mixed.txt"));
    type(QStringLiteral("z"));
    ASSERT_TRUE(waitForWindow(QStringLiteral("mixed.txt*")));
    // The edit has reached the document once its draft holds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftsText().contains(R"(last\nz)"); }, kBound))
        << draftsText().toStdString();
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hasWindow(QStringLiteral("mixed.txt*")); }, kBound));

    int status = 0;
    const QString differences = run(QStringLiteral("cmp"), {QStringLiteral("-l"), copy, file}, &status);
    EXPECT_EQ(differences.trimmed(), QStringLiteral("cmp: EOF on %1 after byte %2").arg(copy).arg(original.size()));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), original + 'z');
}

// A file whose name is not UTF-8 opens from the command line, and from a second launch that hands it to the first
// over the bus; what is saved goes to that same file.
TEST_F(NotesProcessTest, opensFilesWhoseNamesAreNotUtf8FromTheCommandLineAndFromASecondLaunch)
{
    const QByteArray folder = FileNameCodec::encode(path(QStringLiteral("files")));
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto removeFiles = qScopeGuard([&] { std::filesystem::remove_all(folder.toStdString()); });
    for (const char* name : {"/um\xe9.txt", "/dois\xff.txt"}) {
        const int fd = ::open(QByteArray(folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "texto\n", 6), 6);
        ::close(fd);
    }
    const QString first = FileNameCodec::decode(QByteArray(folder + "/um\xe9.txt"));
    const QString second = FileNameCodec::decode(QByteArray(folder + "/dois\xff.txt"));
    // wmctrl prints titles in the locale's encoding: in a UTF-8 one, U+FFFD reads as itself.
    const QByteArray locale = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C.UTF-8");
    const auto restore = qScopeGuard([&] { qputenv("LC_ALL", locale); });
    const QString firstTitle = QStringLiteral("um\uFFFD.txt");
    const QString secondTitle = QStringLiteral("dois\uFFFD.txt");

    launch({first});
    ASSERT_TRUE(waitForWindow(firstTitle)) << windows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(busNameOwned, kBound));
    QProcess* handOver = launch({second});
    int status = -1;
    ASSERT_TRUE(waitForExit(handOver, &status));
    EXPECT_EQ(status, 0) << "the second launch hands the file over and leaves";
    ASSERT_TRUE(waitForWindow(secondTitle)) << windows().toStdString();

    activate(secondTitle);
    clickBelowTheText(secondTitle);
    type(QStringLiteral("z"));
    ASSERT_TRUE(waitForWindow(secondTitle + u'*'));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hasWindow(secondTitle + u'*'); }, kBound));
    QFile saved;
    const int fd = ::open(QByteArray(folder + "/dois\xff.txt").constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(saved.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    EXPECT_EQ(saved.readAll(), QByteArray("texto\nz"));
    const auto entries = std::filesystem::directory_iterator(folder.toStdString());
    EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 2)
        << "no file was made beside them";
}

// A file changed behind the editor's back is noticed when its window is activated again and before a save.
TEST_F(NotesProcessTest, noticesDiskChangesOnActivationAndBeforeSaving)
{
    const QString file = path(QStringLiteral("files/watched.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("one\n");
    }
    launch({file});
    ASSERT_TRUE(waitForWindow(QStringLiteral("watched.txt")));
    QProcess other;
    const auto stopOther = qScopeGuard([&] {
        other.kill();
        other.waitForFinished(kBound);
    });
    other.start(QV_TESTWIN_PATH, {QStringLiteral("--title"), QStringLiteral("Elsewhere")});
    ASSERT_TRUE(waitForWindow(QStringLiteral("Elsewhere")));

    // The toolkit tells the editor it lost the focus only a moment after the window manager moved it (quick
    // focus changes are merged). A dirty tab writes its draft when its window is left, so typing a marker
    // before leaving lets the test wait until the editor has really seen the switch.
    const auto leaveWithMarker = [&](const QString& marker) {
        activate(QStringLiteral("watched.txt"));
        clickBelowTheText(QStringLiteral("watched.txt"));
        type(marker);
        activate(QStringLiteral("Elsewhere"));
        return QTest::qWaitFor([&] { return draftsText().contains(marker.toUtf8()); }, kBound);
    };
    const QString question =
        L::string(QStringLiteral("notes.alert.diskChanged.title")).arg(QStringLiteral("watched.txt"));
    const auto cancelQuestion = [&] {
        if (!waitForWindow(question))
            return false;
        answer(question, QStringLiteral("Escape"));
        return QTest::qWaitFor([&] { return !hasWindow(question); }, kBound);
    };

    ASSERT_TRUE(leaveWithMarker(QStringLiteral("first")));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::Append));
        out.write("two\n");
    }
    activate(QStringLiteral("watched.txt"));
    ASSERT_TRUE(cancelQuestion()) << windows().toStdString();

    // Cancelled: the question comes back at the next activation and before the next save, and nothing is
    // written meanwhile.
    ASSERT_TRUE(leaveWithMarker(QStringLiteral("second")));
    activate(QStringLiteral("watched.txt"));
    ASSERT_TRUE(cancelQuestion()) << windows().toStdString();
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(cancelQuestion()) << windows().toStdString();
    QFile onDisk(file);
    ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly));
    EXPECT_EQ(onDisk.readAll(), QByteArray("one\ntwo\n"));
}

// Typed text survives the editor being killed: its draft is on disk within the autosave delay and the next
// launch brings the tab back, unsaved.
TEST_F(NotesProcessTest, keepsTypedTextWhenKilled)
{
    QProcess* editor = launch({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().contains(QStringLiteral(" 1")); }, kBound))
        << windows().toStdString();
    const QString untitled = windows().section(u'\n', 0, 0).section(u' ', 4).trimmed();
    activate(untitled);
    type(QStringLiteral("kept through a crash"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftsText().contains("kept through a crash"); }, kBound));
    ::kill(pid_t(editor->processId()), SIGKILL);
    editor->waitForFinished(kBound);

    launch({});
    ASSERT_TRUE(waitForWindow(untitled + u'*')) << windows().toStdString();
    EXPECT_TRUE(draftsText().contains("kept through a crash"));
    // The restored text itself, as the editor shows it: copied out of its text view.
    activate(untitled);
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("ctrl+c"));
    QString copied;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            copied = run(QStringLiteral("xclip"),
                         {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            return copied == QStringLiteral("kept through a crash");
        },
        kBound))
        << copied.toStdString();
}

// Steady typing never pauses for the autosave delay, yet its draft is written while it goes on: a crash in the
// middle of it loses only the last few seconds.
TEST_F(NotesProcessTest, keepsSteadyTypingWhenKilled)
{
    QProcess* editor = launch({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().contains(QStringLiteral(" 1")); }, kBound))
        << windows().toStdString();
    const QString untitled = windows().section(u'\n', 0, 0).section(u' ', 4).trimmed();
    activate(untitled);
    // A key every 150 ms for about nine seconds.
    const QString steady = QStringLiteral("steady typing without a single pause in it, on and on");
    QProcess typist;
    typist.start(QStringLiteral("xdotool"),
                 {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), steady});
    ASSERT_TRUE(typist.waitForStarted(30000)) << qPrintable(typist.errorString());
    const auto stopTypist = qScopeGuard([&] {
        typist.kill();
        typist.waitForFinished(kBound);
        // Killed between a key's press and its release, the typist leaves that key down on the shared server,
        // where it would repeat into, or swallow the same key of, the next test's typing.
        QStringList keys{QStringLiteral("keyup")};
        for (const QChar c : steady)
            keys << (c == u' ' ? QStringLiteral("space") : c == u',' ? QStringLiteral("comma") : QString(c));
        keys.removeDuplicates();
        run(QStringLiteral("xdotool"), keys);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftsText().contains("steady"); }, kBound));
    EXPECT_EQ(typist.state(), QProcess::Running) << "the draft came only after the typing stopped";
    ::kill(pid_t(editor->processId()), SIGKILL);
    editor->waitForFinished(kBound);
}

// A document too large for a draft: its draft fails while keys are still coming, and every key typed at once
// lands in the text all the same (the failure is told without taking the keyboard). SIGTERM still ends the
// editor, giving the draft up with a log line rather than refusing the quit.
TEST_F(NotesProcessTest, typesEveryKeyIntoALargeDocumentAndQuits)
{
    QByteArray original;
    for (int line = 0; original.size() < 20 * 1000 * 1000; ++line)
        original += "line " + QByteArray::number(line) + " of a large file, long enough to be a line of prose\n";
    const QString file = path(QStringLiteral("files/large.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(original), original.size());
    }
    // Reading, showing and saving 20 MB take longer than small files on a busy machine.
    constexpr int largeBound = 3 * kBound;
    QProcess* editor = launch({file});
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasWindow(QStringLiteral("large.txt")); }, largeBound))
        << windows().toStdString();
    activate(QStringLiteral("large.txt"));
    QByteArray typed;
    for (int i = 0; i < 200; ++i)
        typed += char('a' + i % 26);
    // About five seconds of steady typing: longer than the longest wait of the autosave.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), QString::fromLatin1(typed)});
    ASSERT_TRUE(waitForWindow(QStringLiteral("large.txt*"))) << windows().toStdString();
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hasWindow(QStringLiteral("large.txt*")); }, largeBound))
        << windows().toStdString();
    EXPECT_TRUE(contentsEqual(file, typed + original)) << "saved: " << fileHead(file, typed.size() + 8).toStdString();

    type(QStringLiteral("z"));
    ASSERT_TRUE(waitForWindow(QStringLiteral("large.txt*")));
    ::kill(pid_t(editor->processId()), SIGTERM);
    int status = -2;
    ASSERT_TRUE(waitForExit(editor, &status)) << editor->readAllStandardError().toStdString();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(editor->readAllStandardError().contains("rascunho grande demais abandonado no encerramento"));
}

// SIGTERM is an orderly quit: three tabs in two windows leave their drafts and the window session, and the
// relaunch by the agent restores both windows, their tabs and the selected tab of each.
TEST_F(NotesProcessTest, terminationSavesTheSessionThatARestoreBringsBack)
{
    QStringList files;
    for (const char* name : {"alpha.txt", "beta.txt"}) {
        files << path(QStringLiteral("files/%1").arg(QString::fromLatin1(name)));
        QFile out(files.last());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(name);
    }
    QProcess* editor = launch(files);
    // Both files open as tabs of one window; the window shows the one whose reading finished last. Each file
    // read goes into the recent files: once both are there, the title no longer changes.
    const auto suite = UserDefaults::open(UserDefaults::rerurDomain, path(QStringLiteral("config/quorvelle")));
    ASSERT_TRUE(suite);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray recent = suite->data(notes::NotesRecentFiles::key).value_or(QByteArray());
            return recent.contains("alpha.txt") && recent.contains("beta.txt");
        },
        kBound))
        << editor->readAllStandardError().toStdString();
    QString selected;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString listed = windows();
            for (const char* name : {"alpha.txt", "beta.txt"})
                if (listed.contains(QLatin1String(name)))
                    selected = QLatin1String(name);
            return !selected.isEmpty();
        },
        kBound))
        << windows().toStdString() << editor->readAllStandardError().toStdString();
    activate(selected);
    key(QStringLiteral("ctrl+n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().count(u'\n') == 2; }, kBound)) << windows().toStdString();
    type(QStringLiteral("third tab"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftsText().contains("third tab"); }, kBound));

    ::kill(pid_t(editor->processId()), SIGTERM);
    int status = -2;
    ASSERT_TRUE(waitForExit(editor, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(drafts().size(), 3);
    const auto defaults =
        UserDefaults::open(QStringLiteral("app.quorvelle.notes"), path(QStringLiteral("config/quorvelle")));
    const auto bytes = defaults->data(SatelliteWindowSession::defaultsKey);
    ASSERT_TRUE(bytes.has_value());
    const auto session = SatelliteWindowSession::fromJson(json::parse(*bytes).value_or(QJsonValue()));
    ASSERT_TRUE(session.has_value());
    const auto groups = session->groups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].size() + groups[1].size(), 3);

    launch({SatelliteWindowSession::restoreArgument});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString listed = windows();
            return listed.count(u'\n') == 2 && listed.contains(selected) && listed.contains(u'*');
        },
        kBound))
        << windows().toStdString();

    // The window of the two files holds both as tabs: closing its shown tab shows the other one, and closing
    // that one closes the window.
    const QString other =
        selected == QStringLiteral("alpha.txt") ? QStringLiteral("beta.txt") : QStringLiteral("alpha.txt");
    EXPECT_FALSE(hasWindow(other));
    activate(selected);
    key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasWindow(other) && !hasWindow(selected); }, kBound))
        << windows().toStdString();
    activate(other);
    key(QStringLiteral("ctrl+w"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows().count(u'\n') == 1 && !hasWindow(other); }, kBound))
        << windows().toStdString();
}

// A draft that cannot be written refuses the quit and keeps the editor running; once drafts can be written
// again, the next request quits.
TEST_F(NotesProcessTest, failedDraftWriteRefusesTheQuit)
{
    QProcess* editor = launch({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().contains(QStringLiteral(" 1")); }, kBound));
    const QString untitled = windows().section(u'\n', 0, 0).section(u' ', 4).trimmed();
    activate(untitled);
    type(QStringLiteral("unsaved words"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftsText().contains("unsaved words"); }, kBound));

    // The drafts folder becomes a plain file: no draft can be written there, whoever runs the editor.
    const QString aside = draftsFolder() + QStringLiteral(".aside");
    ASSERT_TRUE(QDir().rename(draftsFolder(), aside));
    {
        QFile blocker(draftsFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ::kill(pid_t(editor->processId()), SIGTERM);
    QByteArray errors;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            errors += editor->readAllStandardError();
            return errors.contains("encerramento recusado");
        },
        kBound))
        << errors.toStdString();
    EXPECT_EQ(editor->state(), QProcess::Running);
    EXPECT_TRUE(busNameOwned());

    ASSERT_TRUE(QFile::remove(draftsFolder()));
    ASSERT_TRUE(QDir().rename(aside, draftsFolder()));
    ::kill(pid_t(editor->processId()), SIGTERM);
    int status = -2;
    ASSERT_TRUE(waitForExit(editor, &status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(draftsText().contains("unsaved words"));
}

// One editor per session: a second launch hands its file to the first one and ends with status 0.
TEST_F(NotesProcessTest, secondLaunchHandsItsFileToTheFirst)
{
    QStringList files;
    for (const char* name : {"first.txt", "second.txt"}) {
        files << path(QStringLiteral("files/%1").arg(QString::fromLatin1(name)));
        QFile out(files.last());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    launch({files[0]});
    ASSERT_TRUE(waitForWindow(QStringLiteral("first.txt")));
    ASSERT_TRUE(QTest::qWaitFor(&NotesProcessTest::busNameOwned, kBound));
    QProcess* second = launch({files[1]});
    int status = -2;
    ASSERT_TRUE(waitForExit(second, &status));
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(waitForWindow(QStringLiteral("second.txt"))) << windows().toStdString();
}

// An editor that is ending and takes its time: it owns the name and answers every `Open` with the word that it is
// ending, and never leaves.
class EndingEditor final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("Open"))
            return false;
        QDBusConnection(connection)
            .send(message.createErrorReply(ApplicationIdentity::endingError, QStringLiteral("ending")));
        ++calls;
        return true;
    }

    std::atomic<int> calls{0};
};

// A launch waiting for an editor that is ending to leave the name is ended by SIGTERM or SIGINT at once, with a
// failure: it never takes the name, opens no window and leaves no process behind.
TEST_F(NotesProcessTest, aLaunchWaitingForAnEndingEditorEndsOnATerminationSignal)
{
    const QString busName = QStringLiteral("app.quorvelle.notes");
    EndingEditor ending;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerVirtualObject(ApplicationIdentity::objectPath, &ending));
    const auto unregister = qScopeGuard([&] {
        bus.unregisterService(busName);
        bus.unregisterObject(ApplicationIdentity::objectPath);
    });
    ASSERT_TRUE(bus.registerService(busName));
    const QString file = path(QStringLiteral("files/waiting.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const int callsBefore = ending.calls;
        QProcess* second = launch({file});
        // Refused once, it waits on the name.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ending.calls > callsBefore; }, kBound))
            << second->readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(second->processId()), signal), 0);
        int status = -2;
        // Unmended, the launch sat out the 90 s it gives an ending editor.
        ASSERT_TRUE(waitForExit(second, &status)) << "still waiting";
        EXPECT_NE(status, 0);
        EXPECT_NE(status, -1) << "it crashed";
        EXPECT_TRUE(second->readAllStandardError().contains("interrompida")) << "it tells why it ended";
        EXPECT_EQ(bus.interface()->serviceOwner(busName).value(), bus.baseService());
        EXPECT_FALSE(hasWindow(QStringLiteral("waiting.txt"))) << windows().toStdString();
    }
}

// The build's own install script gives a tree whose bundles match their manifests, and the editor starts from its
// installed bundle: its window comes up, it owns its bus name, and it quits when asked over the bus.
TEST_F(NotesProcessTest, startsFromItsInstalledBundle)
{
    const QString prefix = path(QStringLiteral("prefix"));
    QProcess install;
    QProcessEnvironment installEnvironment = QProcessEnvironment::systemEnvironment();
    installEnvironment.remove(QStringLiteral("DESTDIR"));
    install.setProcessEnvironment(installEnvironment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QV_CMAKE_PATH, {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix, QStringLiteral("-P"),
                                  qv::test::buildPath(u"cmake_install.cmake")});
    ASSERT_TRUE(install.waitForFinished(kBound));
    ASSERT_EQ(install.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QDir satellites(prefix + QStringLiteral("/lib/quorvelle/satellites"));
    const QStringList bundles = satellites.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_TRUE(bundles.contains(QStringLiteral("Quorvelle Notes"))) << bundles.join(u',').toStdString();
    for (const QString& name : bundles) {
        SCOPED_TRACE(name.toStdString());
        const auto manifest = BundleManifest::read(satellites.filePath(name));
        ASSERT_TRUE(manifest.has_value());
        EXPECT_TRUE(manifest->matches(satellites.filePath(name)));
    }
    const ApplicationBundle bundle{satellites.filePath(QStringLiteral("Quorvelle Notes"))};
    EXPECT_EQ(bundle.bundleIdentifier(), QStringLiteral("app.quorvelle.notes"));
    const auto executable = bundle.executablePath();
    ASSERT_TRUE(executable.has_value());

    QProcess* editor = launch({}, *executable);
    const QString untitled = L::string(QStringLiteral("notes.untitled")).arg(1);
    ASSERT_TRUE(waitForWindow(untitled)) << windows().toStdString() << editor->readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(&NotesProcessTest::busNameOwned, kBound));
    const auto owner = QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("app.quorvelle.notes"));
    ASSERT_TRUE(owner.isValid());
    EXPECT_EQ(qint64(owner.value()), editor->processId());

    // The reply may race the end of the process; the process ending is the answer.
    ASSERT_TRUE(QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
        QStringLiteral("app.quorvelle.notes"), QStringLiteral("/app/quorvelle/Application"),
        QStringLiteral("app.quorvelle.Application1"), QStringLiteral("Quit"))));
    int status = -2;
    ASSERT_TRUE(waitForExit(editor, &status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return !busNameOwned(); }, kBound));
}

// The language the agent writes into the editor's domain decides its texts from the first window on.
TEST_F(NotesProcessTest, textsFollowTheLanguageInItsDomain)
{
    const QString english = L::string(QStringLiteral("notes.untitled"), QStringLiteral("en")).arg(1);
    const QString portuguese = L::string(QStringLiteral("notes.untitled"), QStringLiteral("pt-BR")).arg(1);
    ASSERT_NE(english, portuguese);
    for (const auto& [language, title] :
         {std::pair(QStringLiteral("en"), english), std::pair(QStringLiteral("pt-BR"), portuguese)}) {
        SCOPED_TRACE(language.toStdString());
        // Folders of its own per language, so that no session or draft of the other launch is restored.
        const QString config = path(QStringLiteral("config-") + language);
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data-") + language));
        SatelliteLanguage::apply(language, [&](const QString& domain) {
            return UserDefaults::open(domain, config + QStringLiteral("/quorvelle"));
        });
        const auto own =
            UserDefaults::open(QStringLiteral("app.quorvelle.notes"), config + QStringLiteral("/quorvelle"));
        ASSERT_EQ(SatelliteLanguage::stored(*own), QStringList{language});

        QProcess* editor = launch({});
        ASSERT_TRUE(waitForWindow(title)) << windows().toStdString();
        ::kill(pid_t(editor->processId()), SIGTERM);
        int status = -2;
        ASSERT_TRUE(waitForExit(editor, &status));
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
}  // namespace qv::notesapp
