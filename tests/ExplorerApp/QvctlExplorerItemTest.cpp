#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace {

struct QvctlItemResult {
    int exitCode;
    QByteArray out;
};

/// qvctl with raw byte arguments (through /usr/bin/env, so a name that is not UTF-8 stays bytes) over fixture XDG
/// folders and PATH.
QvctlItemResult qvctlItems(const QTemporaryDir& root, const QList<QByteArray>& args, const QStringList& prefix = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    env.insert("XDG_CONFIG_DIRS", root.filePath("xdg"));
    env.insert("XDG_DATA_HOME", root.filePath("data"));
    env.insert("XDG_DATA_DIRS", root.filePath("share"));
    env.insert("PATH", root.filePath("bin"));
    env.remove("XDG_CURRENT_DESKTOP");
    process.setProcessEnvironment(env);
    // The program's arguments are written to a file of NUL-ended bytes that xargs reads back unchanged.
    QFile list(root.filePath("args"));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {-1, {}};
    for (const QByteArray& arg : args)
        list.write(arg + '\0');
    list.close();
    // xargs folds every failing exit code into one: the shell writes qvctl's own down.
    const QString codeFile = root.filePath("exit-code");
    QFile::remove(codeFile);
    env.insert("QV_ITEM_EXIT_FILE", codeFile);
    process.setProcessEnvironment(env);
    process.start("/usr/bin/xargs", QStringList{"-0", "-a", list.fileName(), "/bin/sh", "-c",
                                                "\"$@\"; echo $? > \"$QV_ITEM_EXIT_FILE\"", "sh"}
                                        + prefix + QStringList{QVCTL_PATH});
    process.waitForFinished(60000);
    QFile code(codeFile);
    if (!code.open(QIODevice::ReadOnly))
        return {-1, {}};
    return {code.readAll().trimmed().toInt(), process.readAllStandardOutput()};
}

void writeItemFixture(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

}  // namespace

TEST(QvctlExplorerItem, OpenWithOpenAndTerminal)
{
    QTemporaryDir root;
    QDir().mkpath(root.filePath("bin"));
    // The fixture data folder replaces the system's, whose MIME database the types still come from.
    QDir().mkpath(root.filePath("share"));
    ASSERT_TRUE(QFile::link("/usr/share/mime", root.filePath("share/mime")));
    const QByteArray app = "[Desktop Entry]\nType=Application\nName=App\nExec=/bin/true --x %f\nMimeType=text/plain;\n";
    for (const char* id : {"org.example.One", "org.example.Two", "org.example.Three"})
        writeItemFixture(root.filePath(QStringLiteral("share/applications/%1.desktop").arg(QLatin1String(id))), app);
    writeItemFixture(root.filePath("config/mimeapps.list"),
                     "[Default Applications]\ntext/plain=org.example.Two.desktop\n");
    const QByteArray rootBytes = qv::FileNameCodec::encode(root.path());
    const QByteArray odd = rootBytes + "/n\xe3o utf-8 \xff.txt";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // QTemporaryDir cannot remove a name that is not UTF-8.
    const auto cleanup = qScopeGuard([&] { ::unlink(odd.constData()); });
    writeItemFixture(root.filePath("blob.qv-no-such-type"), QByteArray("\x00\x01", 2));

    struct Case {
        QList<QByteArray> args;
        int exitCode;
        QByteArray out;
    };
    const Case cases[] = {
        {{"explorer", "open-with", odd},
         0,
         "default org.example.Two\napp org.example.One\napp org.example.Three\nchoose-other\n"},
        {{"explorer", "open-with", rootBytes + "/blob.qv-no-such-type"}, 0, "choose-other\n"},
        {{"explorer", "open", odd}, 0, "/bin/true\n--x\n" + odd + "\n"},
        {{"explorer", "open", odd, "--app", "org.example.Three.desktop"}, 0, "/bin/true\n--x\n" + odd + "\n"},
        {{"explorer", "open", rootBytes + "/blob.qv-no-such-type"}, 1, "beep\n"},
        {{"explorer", "terminal", rootBytes}, 1, "beep\n"},
        {{"explorer", "open"}, 2, ""},
        {{"explorer", "open", odd, "--app"}, 2, ""},
        {{"explorer", "open-with"}, 2, ""},
        {{"explorer", "terminal", "a", "b"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto result = qvctlItems(root, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.out);
    }
}

// The runner's rename from outside: the new path, "unchanged", or the key of its alert; a folder the user cannot
// write ends in the mapped error with nothing renamed (run as an unprivileged user: CI is root).
TEST(QvctlExplorerItem, RenameAsTheRunnerDoes)
{
    QTemporaryDir root;
    ASSERT_TRUE(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadOther | QFile::ExeOther));
    const QByteArray rootBytes = qv::FileNameCodec::encode(root.path());
    writeItemFixture(root.filePath("a.txt"), "a");
    writeItemFixture(root.filePath("b.txt"), "b");
    const QByteArray odd = rootBytes + "/x\xff\nz";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QByteArray renamedOdd = rootBytes + "/y\xfe";
    const auto cleanup = qScopeGuard([&] {
        ::unlink(odd.constData());
        ::unlink(renamedOdd.constData());
    });
    const QStringList unprivileged{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    struct Case {
        const char* what;
        QList<QByteArray> args;
        QStringList prefix;
        int exitCode;
        QByteArray out;
    };
    const Case cases[] = {
        {"taken", {"explorer", "rename", rootBytes + "/a.txt", "b.txt"}, {}, 1, "explorer.name.error.exists\n"},
        {"same name", {"explorer", "rename", rootBytes + "/a.txt", "a.txt"}, {}, 0, "unchanged\n"},
        {"invalid", {"explorer", "rename", rootBytes + "/a.txt", "."}, {}, 1, "explorer.name.error.reserved\n"},
        {"not allowed",
         {"explorer", "rename", rootBytes + "/a.txt", "c.txt"},
         unprivileged,
         1,
         "explorer.opError.permissionDenied\n"},
        {"renamed",
         {"explorer", "rename", rootBytes + "/a.txt", "relatório.txt"},
         {},
         0,
         rootBytes + "/relatório.txt\n"},
        {"bytes in and out", {"explorer", "rename", odd, "y\xfe"}, {}, 0, renamedOdd + "\n"},
        {"a missing name", {"explorer", "rename", rootBytes + "/b.txt"}, {}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = qvctlItems(root, c.args, c.prefix);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.out);
    }
    EXPECT_FALSE(QFileInfo::exists(root.filePath("c.txt")));
    EXPECT_TRUE(QFileInfo::exists(root.filePath("b.txt")));
}

// A change of letter case only on vfat (a loop image in a private mount namespace): the item is renamed, not
// refused as taken.
TEST(QvctlExplorerItem, CaseOnlyRenameOnVfat)
{
    QTemporaryDir root;
    const QString image = root.filePath("vfat.img");
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(8 << 20));
    }
    QProcess mkfs;
    mkfs.start("mkfs.vfat", {image});
    ASSERT_TRUE(mkfs.waitForFinished(60000));
    ASSERT_EQ(mkfs.exitCode(), 0) << "mkfs.vfat (dosfstools in scripts/deps)";
    QDir().mkpath(root.filePath("mnt"));
    QProcess run;
    run.start("unshare", {"-m", "/bin/sh", "-c",
                          "mount -o loop \"$1\" \"$2\" 2>/dev/null || exit 77; touch \"$2/Foo.txt\"; "
                          "\"$3\" explorer rename \"$2/Foo.txt\" foo.txt; echo \"exit=$?\"; ls \"$2\"",
                          "sh", image, root.filePath("mnt"), QVCTL_PATH});
    ASSERT_TRUE(run.waitForFinished(60000));
    if (run.exitCode() == 77)
        GTEST_SKIP() << "this kernel cannot mount vfat";
    EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()), root.filePath("mnt/foo.txt") + "\nexit=0\nfoo.txt\n");
}

// A quick action from outside: "ok", or the alert's key and text; a name holding a line feed is one file.
TEST(QvctlExplorerItem, RunQuickAction)
{
    QTemporaryDir root;
    const QString script = root.filePath("count.sh");
    writeItemFixture(script, "#!/bin/sh\n[ \"$#\" = 2 ] || { echo \"got $# files\" >&2; exit 1; }\n");
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString action = root.filePath("Contar.desktop");
    writeItemFixture(action, "[Desktop Entry]\nType=Application\nName=Contar\nMimeType=text/plain;\nExec="
                                 + script.toUtf8() + " %F\n");
    const QByteArray rootBytes = qv::FileNameCodec::encode(root.path());
    struct Case {
        QList<QByteArray> files;
        int exitCode;
        QByteArray out;
    };
    const Case cases[] = {
        {{rootBytes + "/um\ndois.txt", rootBytes + "/tr\xeas.txt"}, 0, "ok\n"},
        {{rootBytes + "/a.txt"},
         1,
         "explorer.quickAction.failedWithOutput\t"
             + qv::L::string("explorer.quickAction.failedWithOutput").arg("Contar", "got 1 files").toUtf8() + "\n"},
    };
    for (const Case& c : cases) {
        const auto result = qvctlItems(
            root, QList<QByteArray>{"explorer", "run-quick-action", qv::FileNameCodec::encode(action)} + c.files);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.out);
    }
    EXPECT_EQ(qvctlItems(root, {"explorer", "run-quick-action", qv::FileNameCodec::encode(action)}).exitCode, 2);
}

// The sheet's judgement from outside: the target, or the key of its error.
TEST(QvctlExplorerItem, ShortcutTarget)
{
    QTemporaryDir root;
    QDir().mkpath(root.filePath("pasta/Documentos"));
    const QByteArray folder = qv::FileNameCodec::encode(root.filePath("pasta"));
    struct Case {
        QByteArray text;
        int exitCode;
        QByteArray out;
    };
    const Case cases[] = {
        {"Documentos", 0, folder + "/Documentos\n"},       {"../pasta/./Documentos/", 0, folder + "/Documentos\n"},
        {"", 1, "explorer.newShortcut.empty\n"},           {"/", 1, "explorer.newShortcut.volumeRoot\n"},
        {"/proc", 1, "explorer.newShortcut.volumeRoot\n"}, {"n\xe3o h\xe1", 1, "explorer.newShortcut.notFound\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto result = qvctlItems(root, {"explorer", "shortcut-target", c.text, "--in", folder});
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.out);
    }
    EXPECT_EQ(qvctlItems(root, {"explorer", "shortcut-target", "x"}).exitCode, 2);
}
