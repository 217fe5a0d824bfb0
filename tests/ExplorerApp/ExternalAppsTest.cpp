#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/ExternalApps.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

/// Fixture XDG folders with applications whose Exec is a program that records its argv and working folder as
/// bytes, and the explorer's hand-over over them.
class ExternalAppsFixture {
public:
    ExternalAppsFixture()
    {
        QDir().mkpath(m_root.filePath("bin"));
        m_dump = m_root.filePath("dump");
        m_recorder = m_root.filePath("qv-record-argv");
        writeFile(m_recorder,
                  "#!/bin/sh\n{ /bin/pwd -P | /usr/bin/head -c -1; printf '\\0'; printf '%s\\0' \"$0\" \"$@\"; } > \""
                      + m_dump.toUtf8() + ".tmp\" && /bin/mv \"" + m_dump.toUtf8() + ".tmp\" \"" + m_dump.toUtf8()
                      + "\"\n");
        QFile(m_recorder).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static void writeFile(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    /// An application entry that runs the recorder with `arguments` (field codes included).
    void addApp(const QString& id, const QByteArray& types, const QByteArray& arguments,
                const QByteArray& extra = {}) const
    {
        writeFile(m_root.filePath("share/applications/" + id + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=" + m_recorder.toUtf8() + ' '
                      + arguments + "\nMimeType=" + types + "\n" + extra);
    }
    void setDefaults(const QByteArray& lines) const
    {
        writeFile(m_root.filePath("config/mimeapps.list"), "[Default Applications]\n" + lines);
    }

    ExternalApps apps()
    {
        auto library = std::make_shared<platform::ApplicationLibrary>(
            platform::ApplicationLibrary::Folders{{m_root.filePath("share")}, {m_root.filePath("config")}, {}});
        return ExternalApps(library, [this] { ++beeps; });
    }

    /// The recorded working folder and argv (argv[0] first), once the started program wrote them.
    std::optional<std::pair<QByteArray, QList<QByteArray>>> recorded() const
    {
        if (!qv::test::waitUntil([&] { return QFileInfo::exists(m_dump); }))
            return std::nullopt;
        QFile file(m_dump);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray contents = file.readAll();
        QFile::remove(m_dump);
        // The working folder, then argv: each ended by a NUL, which no name can hold.
        QList<QByteArray> fields = contents.split('\0');
        if (fields.size() < 3)
            return std::nullopt;
        fields.removeLast();
        const QByteArray folder = fields.takeFirst();
        return std::pair{folder, fields};
    }

    QString path(const char* relative) const { return m_root.filePath(QString::fromUtf8(relative)); }
    QByteArray rootBytes() const { return FileNameCodec::encode(m_root.path()); }
    int beeps = 0;

private:
    QTemporaryDir m_root;
    QString m_dump;
    QString m_recorder;
};

void removeExternalAppsTree(const QByteArray& path)
{
    ::nftw(
        path.constData(), [](const char* name, const struct stat*, int, struct FTW*) { return ::remove(name); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

/// Sets PATH for one scope.
class ExternalAppsPath final {
public:
    explicit ExternalAppsPath(const QByteArray& value) : m_old(qgetenv("PATH")) { qputenv("PATH", value); }
    ~ExternalAppsPath() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

}  // namespace

// The default application gets the file as one argument under its exact bytes: spaces, quotes, "$(...)", a leading
// dash, a line feed and bytes that are not UTF-8.
TEST(ExternalAppsTest, DefaultApplicationReceivesTheExactName)
{
    ExternalAppsFixture f;
    f.addApp("org.example.Editor", "text/plain;", "--edit %f");
    f.setDefaults("text/plain=org.example.Editor.desktop\n");
    const QByteArray folder = f.rootBytes() + "/pasta \xff\nnova";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const auto cleanup = qScopeGuard([&] { removeExternalAppsTree(folder); });
    const QList<QByteArray> names{"-notas \"ação\" $(touch pwned) 'x'.txt", "caf\xe9\n\xfe.txt"};
    auto apps = f.apps();
    for (const QByteArray& name : names) {
        const QByteArray bytes = folder + '/' + name;
        const int fd = ::open(bytes.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        const auto started = apps.openWithDefault(FileNameCodec::decode(bytes));
        ASSERT_TRUE(started) << name.toStdString();
        const auto got = f.recorded();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->second.mid(1), (QList<QByteArray>{"--edit", bytes})) << name.toStdString();
    }
    EXPECT_EQ(f.beeps, 0);
    EXPECT_FALSE(QFileInfo::exists(f.path("pwned")));
}

// The message of a file that did not open names it on one line, whatever its bytes, and says why.
TEST(ExternalAppsTest, AFailedOpenIsToldWithTheFilesName)
{
    const QString path = FileNameCodec::decode(QByteArrayView("/tmp/nota-\xc3\xa7\ncaf\xe9.txt"));
    const QString shown = QStringLiteral("nota-ç\u240Acaf\uFFFD.txt");
    EXPECT_EQ(ExternalApps::failureMessage(ExternalApps::OpenFailure::noApplication, path),
              L::string(QStringLiteral("explorer.open.noApplication")).arg(shown));
    EXPECT_EQ(ExternalApps::failureMessage(ExternalApps::OpenFailure::notStarted, path),
              L::string(QStringLiteral("explorer.open.notStarted")).arg(shown));
    EXPECT_NE(L::string(QStringLiteral("explorer.open.noApplication")),
              L::string(QStringLiteral("explorer.open.notStarted")));
    const struct {
        ExternalApps::OpenFailure failure;
        const char* key;
    } reasons[] = {{ExternalApps::OpenFailure::missing, "explorer.open.missing"},
                   {ExternalApps::OpenFailure::denied, "explorer.open.denied"},
                   {ExternalApps::OpenFailure::unreadable, "explorer.open.unreadable"}};
    QStringList told;
    for (const auto& reason : reasons) {
        EXPECT_EQ(ExternalApps::failureMessage(reason.failure, path), L::text(reason.key).arg(shown));
        told.append(L::text(reason.key));
    }
    told.removeDuplicates();
    EXPECT_EQ(told.size(), 3) << "two reasons told alike";
    // Without a window that shows its folder, the item is named by its whole path.
    EXPECT_EQ(ExternalApps::failureMessage(ExternalApps::OpenFailure::missing, path, ExternalApps::Naming::path),
              L::text("explorer.open.missing").arg(QStringLiteral("/tmp/") + shown));
    const QString folder = FileNameCodec::decode(QByteArrayView("/tmp/pasta\ncaf\xe9"));
    EXPECT_EQ(ExternalApps::terminalFailureMessage(ExternalApps::OpenFailure::noApplication, folder),
              L::text("explorer.terminal.none").arg(QStringLiteral("pasta\u240Acaf\uFFFD")));
    EXPECT_EQ(ExternalApps::terminalFailureMessage(ExternalApps::OpenFailure::notStarted, folder),
              L::text("explorer.terminal.notStarted").arg(QStringLiteral("pasta\u240Acaf\uFFFD")));
}

// An item that is gone, or behind a file taken for a folder, is told as such before any program starts: its type
// would be guessed from the name alone and its application would fail on it. Names with non-ASCII text, a line
// feed and bytes that are not UTF-8.
TEST(ExternalAppsTest, AnItemThatIsGoneIsToldAndNothingStarts)
{
    ExternalAppsFixture f;
    f.addApp("org.example.Editor", "text/plain;", "%f");
    f.setDefaults("text/plain=org.example.Editor.desktop\n");
    const QByteArray present = f.rootBytes() + "/nota-\xc3\xa7\ncaf\xe9.txt";
    const int fd = ::open(present.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const auto cleanup = qScopeGuard([&] { (void)::unlink(present.constData()); });
    struct Case {
        const char* what;
        QByteArray path;
        std::optional<ExternalApps::OpenFailure> failure;
    };
    const Case cases[] = {
        {"there", present, std::nullopt},
        {"gone", f.rootBytes() + "/sumiu-\xc3\xa7\n\xe9.txt", ExternalApps::OpenFailure::missing},
        {"under a file", present + "/dentro.txt", ExternalApps::OpenFailure::missing},
    };
    auto apps = f.apps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = FileNameCodec::decode(c.path);
        EXPECT_EQ(ExternalApps::readability(path), c.failure);
        if (!c.failure)
            continue;
        const int beepsBefore = f.beeps;
        const ExternalApps::Opened opened = apps.openWithDefault(path);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), *c.failure);
        EXPECT_EQ(f.beeps, beepsBefore + 1);
        const auto terminal = apps.openInTerminal(path);
        ASSERT_FALSE(terminal);
        EXPECT_EQ(terminal.error(), *c.failure);
    }
    EXPECT_FALSE(QFileInfo::exists(f.path("dump"))) << "a program started";
}

// Each reason an item could not be looked at is told as the user can act on it.
TEST(ExternalAppsTest, TheErrorOfALookIsTheReasonTold)
{
    const struct {
        int error;
        ExternalApps::OpenFailure failure;
    } cases[] = {
        {ENOENT, ExternalApps::OpenFailure::missing},      {ENOTDIR, ExternalApps::OpenFailure::missing},
        {EACCES, ExternalApps::OpenFailure::denied},       {EPERM, ExternalApps::OpenFailure::denied},
        {EIO, ExternalApps::OpenFailure::unreadable},      {ENAMETOOLONG, ExternalApps::OpenFailure::unreadable},
        {ELOOP, ExternalApps::OpenFailure::unreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExternalApps::failureOfError(c.error), c.failure) << c.error;
}

// A desktop entry or a program in a browsed folder is a file: it goes to its type's application, or nowhere with a
// beep, and never runs.
TEST(ExternalAppsTest, ItemsAreNeverExecuted)
{
    ExternalAppsFixture f;
    f.addApp("org.example.Editor", "application/x-desktop;text/plain;", "%F");
    f.setDefaults("application/x-desktop=org.example.Editor.desktop\n");
    const QString marker = f.path("launched");
    const QString entry = f.path("browsed/Launcher.desktop");
    ExternalAppsFixture::writeFile(entry, "[Desktop Entry]\nType=Application\nName=L\nExec=/usr/bin/touch "
                                              + marker.toUtf8() + "\n");
    const QString program = f.path("browsed/run-me");
    ExternalAppsFixture::writeFile(program, QByteArray("\x7f"
                                                       "ELF\x02\x01\x01",
                                                       7)
                                                + QByteArray(64, '\0'));
    QFile(program).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    auto apps = f.apps();

    ASSERT_TRUE(apps.openWithDefault(entry));
    const auto got = f.recorded();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->second.mid(1), QList<QByteArray>{FileNameCodec::encode(entry)});
    const ExternalApps::Opened refused = apps.openWithDefault(program);
    ASSERT_FALSE(refused) << "no application opens an executable";
    EXPECT_EQ(refused.error(), ExternalApps::OpenFailure::noApplication);
    EXPECT_EQ(f.beeps, 1);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(ExternalAppsTest, OpenWithListsTheDefaultOnceAndTheChooserAnswersThroughTheDouble)
{
    ExternalAppsFixture f;
    f.addApp("org.example.A", "text/plain;", "%F");
    f.addApp("org.example.B", "text/plain;", "%F");
    f.addApp("org.example.Twin", "text/plain;", "%F");
    f.addApp("org.example.Twin2", "text/plain;", "%F");
    f.setDefaults("text/plain=org.example.B.desktop\n");
    ExternalAppsFixture::writeFile(f.path("notes.txt"), "x");
    ExternalAppsFixture::writeFile(f.path("data.qv-unknown-type"), QByteArray("\x00\x01\x02", 3));
    auto apps = f.apps();
    QStringList ids;
    for (const auto& entry : apps.applicationsToOpen(f.path("notes.txt")))
        ids.append(entry.id);
    EXPECT_EQ(ids, (QStringList{"org.example.B", "org.example.A", "org.example.Twin", "org.example.Twin2"}));
    EXPECT_TRUE(apps.applicationsToOpen(f.path("data.qv-unknown-type")).isEmpty());

    // The submenu: the default first, a separator, "choose another" last; a file nothing opens has that item alone.
    std::unique_ptr<QMenu> menu(apps.openWithMenu(f.path("notes.txt"), {}));
    QStringList items;
    for (QAction* action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->data().toString());
    EXPECT_EQ(items, (QStringList{"org.example.B", "org.example.A", "org.example.Twin", "org.example.Twin2", "-", ""}));
    std::optional<std::optional<QString>> picked;
    std::unique_ptr<QMenu> bare(
        apps.openWithMenu(f.path("data.qv-unknown-type"), [&picked](std::optional<QString> id) { picked = id; }));
    ASSERT_EQ(bare->actions().size(), 1);
    EXPECT_EQ(bare->actions().first()->text(), L::string(QStringLiteral("explorer.openWith.chooseOther")));
    bare->actions().first()->trigger();
    ASSERT_TRUE(picked);
    EXPECT_FALSE(*picked);

    RecordingExplorerDialogs dialogs;
    QStringList offered;
    dialogs.onChooseApplication = [&](const QList<ApplicationChoice>& choices) -> std::optional<QString> {
        for (const ApplicationChoice& choice : choices)
            offered.append(choice.id);
        return QStringLiteral("org.example.Twin2");
    };
    std::optional<ExternalApps::Entry> chosen;
    bool done = false;
    auto task = [&]() -> QCoro::Task<> {
        chosen = co_await apps.chooseApplication(nullptr, dialogs);
        done = true;
    };
    task();
    ASSERT_TRUE(qv::test::waitUntil([&] { return done; }));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, "org.example.Twin2");
    EXPECT_EQ(offered.size(), 4);
    dialogs.onChooseApplication = nullptr;
    done = false;
    task();
    ASSERT_TRUE(qv::test::waitUntil([&] { return done; }));
    EXPECT_FALSE(chosen) << "cancelled";
    EXPECT_EQ(dialogs.asked, (QStringList{"choose application: 4", "choose application: 4"}));

    // Asked for a file, the chooser says when no application is known for its kind, naming it on one line, and
    // still offers every application; a file with applications of its own gets no such word.
    struct Case {
        const char* what;
        QString path;
        QString asked;
    };
    const QString unknown = f.path("dados\nnovos.qv-unknown-type");
    const std::vector<Case> cases{
        {"a known kind", f.path("notes.txt"), QStringLiteral("choose application: 4")},
        {"an unknown kind", unknown,
         QStringLiteral("choose application: 4 | ")
             + L::text("explorer.openWith.noneKnown").arg(QStringLiteral("dados\u240Anovos.qv-unknown-type"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.asked.clear();
        done = false;
        auto asked = [&]() -> QCoro::Task<> {
            chosen = co_await apps.chooseApplication(nullptr, dialogs, c.path);
            done = true;
        };
        asked();
        ASSERT_TRUE(qv::test::waitUntil([&] { return done; }));
        EXPECT_EQ(dialogs.asked, QStringList{c.asked});
    }
}

// The shell scripts' default when it is a terminal, else x-terminal-emulator from PATH, else a beep; the folder
// is the terminal's working folder under its exact bytes.
TEST(ExternalAppsTest, TerminalChoiceAndItsWorkingFolder)
{
    ExternalAppsFixture f;
    f.addApp("org.example.Term", "", "--term", "Categories=System;TerminalEmulator;\n");
    f.addApp("org.example.Editor", "application/x-shellscript;", "%F");
    const QByteArray folder = f.rootBytes() + "/terminal \xff\nhere";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const auto cleanup = qScopeGuard([&] { removeExternalAppsTree(folder); });
    const QString fallbackBin = f.path("bin");
    ExternalAppsFixture::writeFile(f.path("empty-bin/.keep"), "");
    struct Case {
        const char* what;
        QByteArray scriptsDefault;
        QString path;
        std::optional<QString> terminal;
    };
    const Case cases[] = {
        {"the scripts' default is a terminal", "org.example.Term.desktop", f.path("empty-bin"), "org.example.Term"},
        {"the scripts' default is an editor", "org.example.Editor.desktop", fallbackBin, "x-terminal-emulator"},
        {"neither", "org.example.Editor.desktop", f.path("empty-bin"), std::nullopt},
    };
    // Debian's alternative: the recorder under the alternative's name.
    ASSERT_TRUE(QFile::link(f.path("qv-record-argv"), fallbackBin + "/x-terminal-emulator"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.setDefaults("application/x-shellscript=" + c.scriptsDefault + "\n");
        ExternalAppsPath path(FileNameCodec::encode(c.path));
        auto apps = f.apps();
        const int beepsBefore = f.beeps;
        const auto terminal = apps.openInTerminal(FileNameCodec::decode(folder));
        ASSERT_EQ(terminal.has_value(), c.terminal.has_value());
        if (!terminal) {
            EXPECT_EQ(f.beeps, beepsBefore + 1);
            continue;
        }
        EXPECT_EQ(terminal->id, *c.terminal);
        const auto got = f.recorded();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->first, folder);
    }
}

}  // namespace qv::explorerapp
