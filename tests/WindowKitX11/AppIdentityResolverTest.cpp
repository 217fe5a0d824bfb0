#include <array>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "WindowKitX11/AppIdentityResolver.h"
#include "WindowKitX11/DesktopEntryIndex.h"
#include "WindowKitX11/WindowDetails.h"

namespace qv::windowkit {

namespace {

void write(const QString& path, const QByteArray& contents)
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
    write(home.filePath("applications/org.example.Editor.desktop"), "[Desktop Entry]\nType=Application\nName=Mine\n");
    write(system.filePath("applications/org.example.Editor.desktop"),
          "[Desktop Entry]\nType=Application\nName=Theirs\n");
    write(system.filePath("applications/kde/org.kde.Viewer.desktop"),
          "[Desktop Entry]\nType=Application\nName=Viewer\nStartupWMClass=viewer\n");
    DesktopEntryIndex index({home.path(), system.path()});
    index.refreshIfChanged();

    EXPECT_EQ(index.entry("org.example.Editor")->name, "Mine");
    EXPECT_EQ(index.entry("kde-org.kde.Viewer")->name, "Viewer") << "folders become dashes in the id";
    EXPECT_EQ(index.entryForWMClass("viewer")->id, "kde-org.kde.Viewer");
    EXPECT_FALSE(index.entryForWMClass("Viewer")) << "StartupWMClass is matched exactly";
    EXPECT_FALSE(index.entry("org.example.Missing"));

    write(home.filePath("applications/org.example.Missing.desktop"), "[Desktop Entry]\nType=Application\nName=New\n");
    index.refreshIfChanged();
    EXPECT_EQ(index.entry("org.example.Missing")->name, "New");
}

TEST(AppIdentityResolverTest, NamesTheOwnerByItsDesktopFileId)
{
    QTemporaryDir data;
    write(data.filePath("applications/org.gnome.Files.desktop"), "[Desktop Entry]\nType=Application\nName=Arquivos\n");
    write(data.filePath("applications/term.desktop"),
          "[Desktop Entry]\nType=Application\nName=Terminal\nStartupWMClass=XTerm\n");
    AppIdentityResolver resolver(DesktopEntryIndex({data.path()}),
                                 [](qint32 pid) { return pid == 42 ? QStringLiteral("daemon") : QString(); });
    resolver.beginPass();

    auto window = [](std::optional<QString> gtk, std::optional<QString> kde, QString instance, QString wmClass,
                     std::optional<qint32> pid) {
        WindowDetails d;
        d.gtkApplicationId = std::move(gtk);
        d.kdeDesktopFile = std::move(kde);
        d.wmClassInstance = std::move(instance);
        d.wmClassName = std::move(wmClass);
        d.serverPid = pid;
        return d;
    };
    struct Case {
        const char* name;
        WindowDetails details;
        AppIdentityResolver::Identity identity;
    };
    const std::array<Case, 8> cases{{
        {"gtk id with an entry",
         window("org.gnome.Files", std::nullopt, "files", "Files", 1),
         {"org.gnome.Files", "Arquivos"}},
        {"gtk id without an entry",
         window("org.example.Gone", std::nullopt, "gone", "Gone", 1),
         {"org.example.Gone", "Gone"}},
        {"kde desktop file as a path",
         window(std::nullopt, "/usr/share/applications/org.gnome.Files.desktop", "f", "F", 1),
         {"org.gnome.Files", "Arquivos"}},
        {"kde desktop file as an id",
         window(std::nullopt, "org.gnome.Files", "f", "F", 1),
         {"org.gnome.Files", "Arquivos"}},
        {"StartupWMClass", window(std::nullopt, std::nullopt, "xterm", "XTerm", 1), {"term", "Terminal"}},
        {"WM_CLASS only", window(std::nullopt, std::nullopt, "calc", "Calc", 1), {"Calc", "Calc"}},
        {"blank gtk id", window("  ", std::nullopt, "calc", "Calc", 1), {"Calc", "Calc"}},
        {"nothing but a process", window(std::nullopt, std::nullopt, "", "", 42), {std::nullopt, "daemon"}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolver.resolve(c.details), c.identity);
    }
}

}  // namespace qv::windowkit
