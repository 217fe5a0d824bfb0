#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Platform/DesktopEntryIndex.h"
#include "Platform/XdgDirs.h"

namespace qv::platform {

namespace {

void writeIndexFixture(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

}  // namespace

TEST(DesktopEntryIndexTest, ParsesTheApplicationEntryGroupOnly)
{
    const auto entry = DesktopEntryIndex::parse("# comment\n[Desktop Entry]\nType=Application\nName=Caf\\sé\n"
                                                "StartupWMClass=Cafe\nIcon=cafe-app\nIcon[pt]=cafe-pt\n"
                                                "[Desktop Action New]\nName=Novo\nIcon=novo\n",
                                                QStringLiteral("cafe"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, (DesktopEntryIndex::Entry{"cafe", "Caf é", "Cafe", "cafe-app"}))
        << "only the unlocalized Icon of the entry's own group";
    EXPECT_FALSE(DesktopEntryIndex::parse("[Desktop Entry]\nType=Link\nName=X\n", "x")) << "not an application";
    EXPECT_FALSE(DesktopEntryIndex::parse("[Desktop Entry]\nType=Application\nName=X\nHidden=true\n", "x"));
    EXPECT_FALSE(DesktopEntryIndex::parse("[Other]\nType=Application\n", "x"));
}

TEST(DesktopEntryIndexTest, IdsOfRelativePaths)
{
    EXPECT_EQ(DesktopEntryIndex::idForRelativePath(QStringLiteral("kde/org.kde.Foo.desktop")),
              QStringLiteral("kde-org.kde.Foo"));
    EXPECT_EQ(DesktopEntryIndex::idForRelativePath(QStringLiteral("org.example.Editor.desktop")),
              QStringLiteral("org.example.Editor"));
}

TEST(DesktopEntryIndexTest, EarlierFoldersWinAndNewEntriesArePickedUp)
{
    QTemporaryDir home, system;
    writeIndexFixture(home.filePath("applications/org.example.Editor.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Mine\n");
    writeIndexFixture(system.filePath("applications/org.example.Editor.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Theirs\n");
    writeIndexFixture(system.filePath("applications/kde/org.kde.Viewer.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Viewer\nStartupWMClass=viewer\n");
    DesktopEntryIndex index({home.path(), system.path()});
    index.refreshIfChanged();

    EXPECT_EQ(index.entry("org.example.Editor")->name, "Mine");
    EXPECT_EQ(index.entry("kde-org.kde.Viewer")->name, "Viewer") << "folders become dashes in the id";
    EXPECT_EQ(index.entryForWMClass("viewer")->id, "kde-org.kde.Viewer");
    EXPECT_FALSE(index.entryForWMClass("Viewer")) << "StartupWMClass is matched exactly";
    EXPECT_FALSE(index.entry("org.example.Missing"));

    writeIndexFixture(home.filePath("applications/org.example.Missing.desktop"),
                      "[Desktop Entry]\nType=Application\nName=New\n");
    index.refreshIfChanged();
    EXPECT_EQ(index.entry("org.example.Missing")->name, "New");
}

namespace {

/// Sets an environment variable for one scope and puts the old value back.
class ScopedIndexEnv final {
public:
    ScopedIndexEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedIndexEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

}  // namespace

TEST(DesktopEntryIndexTest, RelativeOrEmptyBaseFoldersAreIgnored)
{
    const QString home = QDir::homePath() + QStringLiteral("/.local/share");
    struct Case {
        const char* what;
        QByteArray dataHome;
        QByteArray dataDirs;
        QStringList expected;
    };
    const Case cases[] = {
        {"absolute values", "/tmp/dh", "/a:/b/", {"/tmp/dh", "/a", "/b"}},
        {"a relative home", "relative/share", "/a", {home, "/a"}},
        {"an empty home", "", "/a", {home, "/a"}},
        {"relative system entries", "/tmp/dh", "rel:/a::./b", {"/tmp/dh", "/a"}},
        {"nothing absolute in the system list", "/tmp/dh", "rel", {"/tmp/dh", "/usr/local/share", "/usr/share"}},
    };
    for (const Case& c : cases) {
        ScopedIndexEnv dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedIndexEnv dataDirs("XDG_DATA_DIRS", c.dataDirs);
        EXPECT_EQ(DesktopEntryIndex::standardDataDirs(), c.expected) << c.what;
        EXPECT_EQ(XdgDirs::dataHome(), c.expected.first()) << c.what;
    }
}

TEST(DesktopEntryIndexTest, ReadsWhatApplicationListsNeedAndSkipsBrokenFilesWithALogLine)
{
    QTemporaryDir data;
    writeIndexFixture(data.filePath("applications/viewer.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %F\nTryExec=viewer\n"
                      "MimeType=image/png;text/plain;\nCategories=Graphics;Viewer;\nNoDisplay=true\n");
    writeIndexFixture(data.filePath("applications/garbage.desktop"), QByteArray("\x7f\x45LF\x00\x01\xff\xfe", 8));
    writeIndexFixture(data.filePath("applications/half.desktop"), "[Desktop Entry]\nType=Applic");
    writeIndexFixture(data.filePath("applications/nameless.desktop"), "[Desktop Entry]\nType=Application\nExec=x\n");
    writeIndexFixture(data.filePath("applications/masked.desktop"), "[Desktop Entry]\nHidden=true\n");
    writeIndexFixture(data.filePath("applications/link.desktop"), "[Desktop Entry]\nType=Link\nName=L\nURL=x\n");
    DesktopEntryIndex index({data.path()});
    test::LogCapture log;
    index.refreshIfChanged();

    const auto viewer = index.entry("viewer");
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->noDisplay);
    EXPECT_EQ(viewer->tryExec, "viewer");
    EXPECT_EQ(viewer->exec, "viewer %F");
    EXPECT_EQ(viewer->mimeTypes, (QStringList{"image/png", "text/plain"}));
    EXPECT_EQ(viewer->categories, (QStringList{"Graphics", "Viewer"}));
    EXPECT_EQ(viewer->file, data.filePath("applications/viewer.desktop"));
    EXPECT_EQ(index.entries().size(), 1);
    const QStringList lines = log.messages("app.quorvelle.platform");
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    for (const char* name : {"garbage", "half", "nameless"})
        EXPECT_TRUE(lines.filter(QStringLiteral("%1.desktop").arg(QLatin1String(name))).size() == 1) << name;
}

TEST(DesktopEntryIndexTest, OfferedEntriesAreShownHaveAnExecLineAndPassTheirTryExec)
{
    QTemporaryDir bin;
    const QString tool = bin.filePath("qv-index-tool");
    writeIndexFixture(tool, "#!/bin/sh\n");
    QFile(tool).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    DesktopEntryIndex::Entry entry;
    entry.exec = QStringLiteral("tool");
    struct Case {
        const char* what;
        bool noDisplay;
        QString exec;
        QString tryExec;
        bool offered;
    };
    const Case cases[] = {
        {"plain", false, "tool", "", true},
        {"hidden from menus", true, "tool", "", false},
        {"no Exec", false, "", "", false},
        {"TryExec absolute and executable", false, "tool", tool, true},
        {"TryExec absolute and missing", false, "tool", bin.filePath("gone"), false},
        {"TryExec on PATH", false, "tool", "sh", true},
        {"TryExec not on PATH", false, "tool", "qv-no-such-program-anywhere", false},
    };
    for (const Case& c : cases) {
        entry.noDisplay = c.noDisplay;
        entry.exec = c.exec;
        entry.tryExec = c.tryExec;
        EXPECT_EQ(DesktopEntryIndex::isOffered(entry), c.offered) << c.what;
    }
}

}  // namespace qv::platform
