#include <array>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "WindowKitX11/AppIdentityResolver.h"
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

TEST(AppIdentityResolverTest, NamesTheOwnerByItsDesktopFileId)
{
    QTemporaryDir data;
    write(data.filePath("applications/org.gnome.Files.desktop"), "[Desktop Entry]\nType=Application\nName=Arquivos\n");
    write(data.filePath("applications/term.desktop"),
          "[Desktop Entry]\nType=Application\nName=Terminal\nStartupWMClass=XTerm\n");
    AppIdentityResolver resolver(platform::DesktopEntryIndex({data.path()}),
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
