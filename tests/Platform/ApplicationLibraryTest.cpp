#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "Platform/ApplicationLauncher.h"
#include "Platform/ApplicationLibrary.h"
#include "Platform/DesktopEntry.h"
#include "Platform/FileNameCodec.h"

namespace qv::platform {

namespace {

void writeLibraryFixture(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QByteArray appEntry(const char* name, const char* types, const char* exec = "true %F")
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\nMimeType=" + types
           + "\n";
}

/// Fixture XDG folders: a user's and a system's config and data, and the library over them.
struct LibraryFolders {
    QTemporaryDir root;
    QString configHome = root.filePath("config");
    QString configSystem = root.filePath("xdg");
    QString dataHome = root.filePath("data");
    QString dataSystem = root.filePath("share");

    ApplicationLibrary library(const QStringList& desktops = {}) const
    {
        ApplicationLibrary lib({{dataHome, dataSystem}, {configHome, configSystem}, desktops});
        lib.refresh();
        return lib;
    }

    /// What `xdg-mime query default` answers over the same folders, without ".desktop"; empty for none.
    QString xdgMimeDefault(const QString& type, const QString& desktop = {}) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", configHome);
        env.insert("XDG_CONFIG_DIRS", configSystem);
        env.insert("XDG_DATA_HOME", dataHome);
        env.insert("XDG_DATA_DIRS", dataSystem);
        for (const char* name : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "DESKTOP_SESSION", "XDG_MENU_PREFIX", "KDE_SESSION_VERSION"})
            env.remove(name);
        if (!desktop.isEmpty())
            env.insert("XDG_CURRENT_DESKTOP", desktop);
        process.setProcessEnvironment(env);
        process.start("xdg-mime", {"query", "default", type});
        process.waitForFinished(30000);
        return ApplicationLibrary::normalizedId(QString::fromUtf8(process.readAllStandardOutput()).trimmed());
    }
};

/// Removes a tree whose names need not be UTF-8 (QTemporaryDir cannot).
void removeByteTree(const QByteArray& path)
{
    ::nftw(
        path.constData(), [](const char* name, const struct stat*, int, struct FTW*) { return ::remove(name); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

QStringList idsOf(const QList<ApplicationLibrary::Entry>& entries)
{
    QStringList ids;
    for (const auto& entry : entries)
        ids.append(entry.id);
    return ids;
}

}  // namespace

// Each step changes one file; the library's default and xdg-mime's agree after every one, and the list keeps the
// default first and once.
TEST(ApplicationLibraryTest, DefaultsFollowTheListsInOrderAndMatchXdgMime)
{
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
        GTEST_FAIL() << "xdg-mime is missing (xdg-utils in scripts/deps)";
    LibraryFolders f;
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Editor.desktop", appEntry("Editor", "text/plain;"));
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Viewer.desktop", appEntry("Viewer", "text/plain;"));
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Writer.desktop", appEntry("Writer", "text/plain;"));
    writeLibraryFixture(f.dataHome + "/applications/org.example.Mine.desktop", appEntry("Mine", "image/png;"));

    struct Step {
        const char* what;
        QString file;
        QByteArray contents;
        QString desktop;
        QString expectedDefault;
        QStringList expectedList;
    };
    const QList<Step> steps{
        {"system data list",
         f.dataSystem + "/applications/mimeapps.list",
         "[Default Applications]\ntext/plain=org.example.Viewer.desktop\n",
         {},
         "org.example.Viewer",
         {"org.example.Viewer", "org.example.Editor", "org.example.Writer"}},
        {"system config list wins",
         f.configSystem + "/mimeapps.list",
         "[Default Applications]\ntext/plain=org.example.Writer.desktop\n",
         {},
         "org.example.Writer",
         {"org.example.Writer", "org.example.Editor", "org.example.Viewer"}},
        {"an uninstalled default sends the search to the next list",
         f.configHome + "/mimeapps.list",
         "[Default Applications]\ntext/plain=org.example.Gone.desktop\n",
         {},
         "org.example.Writer",
         {"org.example.Writer", "org.example.Editor", "org.example.Viewer"}},
        {"the desktop's own list comes before the plain one",
         f.configHome + "/x-test-mimeapps.list",
         "[Default Applications]\ntext/plain=org.example.Viewer.desktop\n",
         "X-Test",
         "org.example.Viewer",
         {"org.example.Viewer", "org.example.Editor", "org.example.Writer"}},
        {"an entry of the user's data folder",
         f.configHome + "/mimeapps.list",
         "[Default Applications]\ntext/plain=org.example.Mine.desktop\n",
         {},
         "org.example.Mine",
         {"org.example.Mine", "org.example.Editor", "org.example.Viewer", "org.example.Writer"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        writeLibraryFixture(step.file, step.contents);
        const auto library = f.library(step.desktop.isEmpty() ? QStringList{} : QStringList{step.desktop.toLower()});
        const auto chosen = library.defaultFor("text/plain");
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->id, step.expectedDefault);
        EXPECT_EQ(f.xdgMimeDefault("text/plain", step.desktop), step.expectedDefault);
        EXPECT_EQ(idsOf(library.applicationsFor("text/plain")), step.expectedList);
    }
    // xdg-mime reads only the first id of a line; the XDG rules take the first installed one of the line.
    writeLibraryFixture(f.configHome + "/mimeapps.list",
                        "[Default Applications]\ntext/plain=org.example.Gone.desktop;org.example.Editor.desktop\n");
    EXPECT_EQ(f.library().defaultFor("text/plain")->id, "org.example.Editor");
}

TEST(ApplicationLibraryTest, ListsCoverParentsAliasesAddedAndRemovedAssociations)
{
    LibraryFolders f;
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Text.desktop", appEntry("Texto", "text/plain;"));
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Text2.desktop", appEntry("Texto", "text/plain;"));
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Csv.desktop", appEntry("Csv", "text/csv;"));
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Hidden.desktop",
                        appEntry("Hidden", "text/plain;") + "NoDisplay=true\n");
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Missing.desktop",
                        appEntry("Missing", "text/plain;", "qv-not-a-program-anywhere %f"));
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Added.desktop", appEntry("Added", ""));
    writeLibraryFixture(f.dataSystem + "/applications/mimeapps.list",
                        "[Added Associations]\ntext/plain=org.example.Added.desktop;org.example.Text2.desktop;\n");
    {
        const auto library = f.library();
        EXPECT_EQ(idsOf(library.applicationsFor("text/csv")),
                  (QStringList{"org.example.Csv", "org.example.Added", "org.example.Text2", "org.example.Text"}))
            << "a CSV file is a text file: the text applications follow; both entries named Texto are there";
        EXPECT_EQ(idsOf(library.applicationsFor("text/x-csv")), idsOf(library.applicationsFor("text/csv")))
            << "an alias means its type";
        EXPECT_TRUE(library.applicationsFor("application/x-qv-nothing-opens-this").isEmpty());
        EXPECT_FALSE(library.defaultFor("application/x-qv-nothing-opens-this"));
        EXPECT_EQ(idsOf(library.offered()).size(), 4) << "not the hidden one, nor the one whose program is missing";
    }
    writeLibraryFixture(f.configHome + "/mimeapps.list",
                        "[Removed Associations]\ntext/plain=org.example.Added.desktop;org.example.Text.desktop\n");
    const auto library = f.library();
    EXPECT_EQ(idsOf(library.applicationsFor("text/plain")), (QStringList{"org.example.Text2"}))
        << "a user's removal takes back the system's addition and the entry's own MimeType";
}

// The lookup a restore falls back to: the user's own default line set aside (only that one: the user's desktop list
// and the other lists still count), and applications left out in either form of id.
TEST(ApplicationLibraryTest, TheDefaultWithoutTheUsersOwnLine)
{
    LibraryFolders f;
    writeLibraryFixture(f.dataHome + "/applications/app.quorvelle.notes.desktop", appEntry("Notes", "text/plain;"));
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Editor.desktop", appEntry("Editor", "text/plain;"));
    writeLibraryFixture(f.dataSystem + "/applications/org.example.Writer.desktop", appEntry("Writer", "text/plain;"));
    writeLibraryFixture(f.configHome + "/mimeapps.list",
                        "[Default Applications]\ntext/plain=org.example.Writer.desktop\n");
    const ApplicationLibrary::DefaultLookup system{true, {}};
    const ApplicationLibrary::DefaultLookup systemButNotes{true, {"app.quorvelle.notes.desktop"}};
    struct Case {
        const char* what;
        QString file;
        QByteArray contents;
        QString desktop;
        QString withUsers;
        QString withoutUsers;
        QString withoutUsersOrNotes;
    };
    const QList<Case> cases{
        {"no other default: the first entry that lists the type",
         {},
         {},
         {},
         "org.example.Writer",
         "app.quorvelle.notes",
         "org.example.Editor"},
        {"the system's list",
         f.configSystem + "/mimeapps.list",
         "[Default Applications]\ntext/plain=org.example.Editor.desktop\n",
         {},
         "org.example.Writer",
         "org.example.Editor",
         "org.example.Editor"},
        {"a system default naming the left-out application",
         f.configSystem + "/mimeapps.list",
         "[Default Applications]\ntext/plain=app.quorvelle.notes;org.example.Writer.desktop\n",
         {},
         "org.example.Writer",
         "app.quorvelle.notes",
         "org.example.Writer"},
        {"the user's desktop list is not the user's own line", f.configHome + "/x-test-mimeapps.list",
         "[Default Applications]\ntext/plain=org.example.Editor.desktop\n", "x-test", "org.example.Editor",
         "org.example.Editor", "org.example.Editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.file.isEmpty())
            writeLibraryFixture(c.file, c.contents);
        const auto library = f.library(c.desktop.isEmpty() ? QStringList{} : QStringList{c.desktop});
        EXPECT_EQ(library.defaultFor("text/plain")->id, c.withUsers);
        EXPECT_EQ(library.defaultFor("text/plain", system)->id, c.withoutUsers);
        EXPECT_EQ(library.defaultFor("text/plain", systemButNotes)->id, c.withoutUsersOrNotes);
    }
    EXPECT_FALSE(f.library().defaultFor(
        "text/plain", {true, {"app.quorvelle.notes", "org.example.Editor.desktop", "org.example.Writer"}}));
}

TEST(ApplicationLibraryTest, ExecLinesBecomeByteCommandsAndBrokenOnesAreRefusedWithALogLine)
{
    ApplicationLibrary::Entry entry;
    entry.id = "viewer";
    entry.name = "Visualizador";
    entry.icon = "viewer-icon";
    entry.file = "/usr/share/applications/viewer.desktop";
    const QByteArray odd("/tmp/\xff\xfe b\n-x $(rm -rf ~) \"q\"");
    struct Case {
        const char* what;
        QString exec;
        QList<ApplicationLauncher::Command> commands;
    };
    const Case cases[] = {
        {"paths", "viewer --new %F", {{"viewer", {"--new", odd, "/a"}}}},
        {"urls",
         "/opt/v/bin/viewer %U",
         {{"/opt/v/bin/viewer",
           {QByteArray("file:///tmp/%FF%FE%20b%0A-x%20%24%28rm%20-rf%20~%29%20%22q%22"), "file:///a"}}}},
        {"one run each", "viewer %f", {{"viewer", {odd}}, {"viewer", {"/a"}}}},
        {"icon, name and file",
         "viewer %i %c %k",
         {{"viewer", {"--icon", "viewer-icon", "Visualizador", "/usr/share/applications/viewer.desktop"}}}},
    };
    for (const Case& c : cases) {
        entry.exec = c.exec;
        const auto commands = ApplicationLauncher::commands(entry, {odd, "/a"});
        ASSERT_TRUE(commands) << c.what;
        EXPECT_EQ(*commands, c.commands) << c.what;
    }
    for (const char* broken : {"viewer \"unterminated", "viewer a\"b\"", "viewer %z", "viewer x%F", ""}) {
        entry.exec = QString::fromUtf8(broken);
        test::LogCapture log;
        const auto refused = ApplicationLauncher::commands(entry, {"/a"});
        ASSERT_FALSE(refused) << broken;
        EXPECT_EQ(refused.error().failure, ApplicationLauncher::Failure::badExec);
        EXPECT_EQ(log.messages("app.quorvelle.platform").size(), 1) << broken;
    }
}

// An entry that runs in a terminal (Terminal=true) is started only inside the terminal emulator: with none
// installed it is neither the default nor offered, and launching it is refused with a line in the log; with one, the
// terminal runs it.
TEST(ApplicationLibraryTest, TerminalProgramsRunOnlyInsideATerminal)
{
    LibraryFolders folders;
    const QString bin = folders.root.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QStringLiteral("true")), bin + QStringLiteral("/true")));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", qv::FileNameCodec::encode(bin));
    const auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
    writeLibraryFixture(folders.dataSystem + "/applications/a-editor.desktop",
                        appEntry("Editor", "text/plain;") + "Terminal=true\n");
    writeLibraryFixture(folders.dataSystem + "/applications/b-viewer.desktop", appEntry("Viewer", "text/plain;"));
    const QList<QByteArray> files{QByteArray("/tmp/caf\xe9\n.txt")};

    {
        const ApplicationLibrary library = folders.library();
        const auto editor = library.entry(QStringLiteral("a-editor"));
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->terminal);
        EXPECT_FALSE(ApplicationLibrary::isStartable(*editor));
        EXPECT_EQ(library.defaultFor(QStringLiteral("text/plain"))->id, QStringLiteral("b-viewer"));
        const QList<ApplicationLibrary::Entry> offered = library.applicationsFor(QStringLiteral("text/plain"));
        ASSERT_EQ(offered.size(), 1);
        EXPECT_EQ(offered.first().id, QStringLiteral("b-viewer"));
        EXPECT_FALSE(ApplicationLauncher::terminal());
        test::LogCapture log;
        const auto refused = ApplicationLauncher::launch(*editor, files);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().failure, ApplicationLauncher::Failure::needsTerminal);
        EXPECT_EQ(log.messages("app.quorvelle.platform").size(), 1);
    }

    const QString terminal = bin + QStringLiteral("/x-terminal-emulator");
    writeLibraryFixture(terminal, "#!/bin/sh\n");
    QFile(terminal).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ApplicationLibrary library = folders.library();
    const auto editor = library.entry(QStringLiteral("a-editor"));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(ApplicationLibrary::isStartable(*editor));
    EXPECT_EQ(library.defaultFor(QStringLiteral("text/plain"))->id, QStringLiteral("a-editor"));
    const auto emulator = ApplicationLauncher::terminal();
    ASSERT_TRUE(emulator);
    const auto commands = ApplicationLauncher::commands(*editor, files, emulator);
    ASSERT_TRUE(commands);
    EXPECT_EQ(*commands, (QList<ApplicationLauncher::Command>{
                             {qv::FileNameCodec::encode(terminal), {"-e", "true", files.first()}}}));
    // A program that needs no terminal is started as it is.
    const auto viewer = library.entry(QStringLiteral("b-viewer"));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(*ApplicationLauncher::commands(*viewer, files, emulator),
              (QList<ApplicationLauncher::Command>{{"true", files}}));
}

// A fixture program records its argv and working folder as bytes: every odd name arrives whole, as one argument.
TEST(ApplicationLibraryTest, StartedProgramsReceiveExactBytes)
{
    QTemporaryDir root;
    const QString dump = root.filePath("dump");
    const QString program = root.filePath("qv-argv-dump");
    writeLibraryFixture(program, "#!/bin/sh\n{ pwd; printf '%s\\0' \"$@\"; } > \"" + dump.toUtf8() + ".tmp\" && mv \""
                                     + dump.toUtf8() + ".tmp\" \"" + dump.toUtf8() + "\"\n");
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray folder = qv::FileNameCodec::encode(root.path()) + "/caf\xe9\n\xff";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const auto cleanup = qScopeGuard([&] { removeByteTree(folder); });
    const QList<QByteArray> names{folder + "/a name with spaces 'and' \"quotes\"", folder + "/$(touch pwned) `x`",
                                  folder + "/-leading dash", folder + "/line\nfeed", folder + "/n\xe3o-utf8-\xff"};
    for (const QByteArray& name : names) {
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << name.toStdString();
        ::close(fd);
    }
    struct Case {
        const char* what;
        QString exec;
        QList<QByteArray> expected;
    };
    QList<QByteArray> uris;
    for (const QByteArray& name : names)
        uris.append(DesktopEntry::fileUri(name));
    const Case cases[] = {
        {"paths", program + " --files %F", QList<QByteArray>{"--files"} + names},
        {"urls", program + " %U", uris},
    };
    for (const Case& c : cases) {
        QFile::remove(dump);
        ApplicationLibrary::Entry entry;
        entry.id = "dump";
        entry.exec = c.exec;
        const auto started = ApplicationLauncher::launch(entry, names, folder);
        ASSERT_TRUE(started) << c.what;
        ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(dump); })) << c.what;
        QFile file(dump);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        const qsizetype newline = contents.indexOf('\n', folder.size());
        EXPECT_EQ(contents.left(newline), folder) << "the working folder, " << c.what;
        QList<QByteArray> argv = contents.mid(newline + 1).split('\0');
        argv.removeLast();
        EXPECT_EQ(argv, c.expected) << c.what;
        for (const QByteArray& uri : uris)
            EXPECT_TRUE(names.contains(QByteArray::fromPercentEncoding(uri.mid(7))));
    }
    EXPECT_FALSE(QFileInfo::exists(root.filePath("pwned"))) << "no shell ever read a name";
}

}  // namespace qv::platform
