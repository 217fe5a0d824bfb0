#include <array>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "WindowKitX11/ApplicationIcons.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {

namespace {

void write(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(contents);
}

void writeImage(const QString& path, QSize size, QRgb colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG")) << qPrintable(path);
}

QRgb centre(const QImage& image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

/// A hicolor theme of one folder, searched before the others while it lives.
class TemporaryTheme final {
public:
    TemporaryTheme() : m_savedPaths(QIcon::themeSearchPaths()), m_savedName(QIcon::themeName())
    {
        write(m_dir.filePath("icons/hicolor/index.theme"),
              "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        QIcon::setThemeSearchPaths(QStringList{m_dir.filePath("icons")} + m_savedPaths);
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    ~TemporaryTheme()
    {
        QIcon::setThemeSearchPaths(m_savedPaths);
        QIcon::setThemeName(m_savedName);
    }
    void add(const QString& name, QRgb colour)
    {
        writeImage(m_dir.filePath("icons/hicolor/48x48/apps/" + name + ".png"), QSize(48, 48), colour);
    }

private:
    QTemporaryDir m_dir;
    QStringList m_savedPaths;
    QString m_savedName;
};

}  // namespace

TEST(ApplicationIconsTest, TheLargestCompleteNetWmIconImageIsRead)
{
    const quint32 red = 0xffff0000, green = 0xff00ff00, halfBlue = 0x800000ff;
    struct Case {
        const char* name;
        QList<quint32> values;
        std::optional<QSize> size;
        quint32 topLeft = 0;
    };
    const std::array<Case, 8> cases{{
        {"empty", {}, std::nullopt},
        {"one image", {2, 1, halfBlue, red}, QSize(2, 1), halfBlue},
        {"the larger of two", {1, 1, red, 2, 2, green, green, green, green}, QSize(2, 2), green},
        {"the first of equal areas", {2, 1, red, red, 1, 2, green, green}, QSize(2, 1), red},
        {"a truncated second image is skipped", {1, 1, red, 3, 3, green, green}, QSize(1, 1), red},
        {"a zero width ends the list", {0, 5, 2, 2, green, green, green, green}, std::nullopt},
        {"sides whose product passes 2^32", {0xffffffff, 0xffffffff, red}, std::nullopt},
        {"a lone width", {4}, std::nullopt},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = X11WindowService::largestIconIn(c.values);
        ASSERT_EQ(image.has_value(), c.size.has_value());
        if (!image)
            continue;
        EXPECT_EQ(image->size(), *c.size);
        EXPECT_EQ(image->pixel(0, 0), c.topLeft) << "ARGB kept, alpha unmultiplied";
    }
}

TEST(ApplicationIconsTest, FittedIconsKeepTheirProportionsInTheSquare)
{
    QImage wide(64, 32, QImage::Format_ARGB32);
    wide.fill(0xffff0000);
    const QImage out = ApplicationIcons::fitted(wide);
    EXPECT_EQ(out.size(), QSize(ApplicationIcons::kSide, ApplicationIcons::kSide));
    EXPECT_EQ(out.pixel(64, 64), 0xffff0000u);
    EXPECT_EQ(qAlpha(out.pixel(64, 10)), 0) << "the band above a wide icon stays clear";
}

TEST(ApplicationIconsTest, DesktopEntriesGiveTheirIconByThemeNameOrFile)
{
    QTemporaryDir data;
    TemporaryTheme theme;
    theme.add(QStringLiteral("quorvelle-test-themed"), 0xff00ff00);
    writeImage(data.filePath("pictures/file-icon.png"), QSize(256, 256), 0xff0000ff);
    const auto entry = [&](const QString& id, const QByteArray& iconLine) {
        write(data.filePath("applications/" + id + ".desktop"),
              "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\n" + iconLine);
    };
    entry("themed", "Icon=quorvelle-test-themed\n");
    entry("file", "Icon=" + data.filePath("pictures/file-icon.png").toUtf8() + "\n");
    entry("missing-file", "Icon=" + data.filePath("pictures/none.png").toUtf8() + "\n");
    entry("unknown-name", "Icon=quorvelle-test-unknown\n");
    entry("no-icon", "");
    ApplicationIcons icons(nullptr, platform::DesktopEntryIndex({data.path()}));

    struct Case {
        const char* id;
        std::optional<QRgb> centre;
    };
    const std::array<Case, 6> cases{{
        {"themed", 0xff00ff00},
        {"file", 0xff0000ff},
        {"missing-file", std::nullopt},
        {"unknown-name", std::nullopt},
        {"no-icon", std::nullopt},
        {"no-entry", std::nullopt},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto image = icons.forDesktopId(QString::fromLatin1(c.id));
        ASSERT_EQ(image.has_value(), c.centre.has_value());
        if (!image)
            continue;
        EXPECT_EQ(image->size(), QSize(ApplicationIcons::kSide, ApplicationIcons::kSide));
        EXPECT_EQ(centre(*image), *c.centre);
    }

    // A found icon is kept for the id; a missing one is looked for again.
    QFile::remove(data.filePath("pictures/file-icon.png"));
    writeImage(data.filePath("pictures/none.png"), QSize(16, 16), 0xffffff00);
    ASSERT_TRUE(icons.forDesktopId("file"));
    EXPECT_EQ(centre(*icons.forDesktopId("file")), 0xff0000ffu);
    ASSERT_TRUE(icons.forDesktopId("missing-file"));
    EXPECT_EQ(centre(*icons.forDesktopId("missing-file")), 0xffffff00u);
}

class ApplicationIconsWindowTest : public X11Test {};

TEST_F(ApplicationIconsWindowTest, ProcessesShowTheirEntrysIconElseTheirLargestWindowIcon)
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(dataHome.isEmpty());
    QTemporaryDir pictures;
    writeImage(pictures.filePath("entry.png"), QSize(64, 64), 0xff00ff00);
    const QString entryPath = dataHome + QStringLiteral("/applications/org.quorvelle.IconProbe.desktop");
    write(entryPath,
          "[Desktop Entry]\nType=Application\nName=Icon probe\nIcon=" + pictures.filePath("entry.png").toUtf8() + "\n");
    const auto removeEntry = qScopeGuard([&] { QFile::remove(entryPath); });

    TestClient withEntry({"--title", "E", "--gtk-app-id", "org.quorvelle.IconProbe", "--geometry", "120x80+50+700"});
    TestClient withIcon({"--title", "I", "--gtk-app-id", "org.quorvelle.NoEntry", "--geometry", "120x80+250+700"});
    TestClient bare({"--title", "B", "--geometry", "120x80+450+700"});
    for (TestClient* client : {&withEntry, &withIcon, &bare})
        ASSERT_TRUE(client->waitUntilManaged());
    // A 2 × 2 red image, then a 3 × 3 blue one.
    QStringList values{"2", "2"};
    for (int i = 0; i < 4; ++i)
        values << "0xffff0000";
    values << "3"
           << "3";
    for (int i = 0; i < 9; ++i)
        values << "0xff0000ff";
    run(QStringLiteral("xprop"), {"-id", QString::number(withIcon.window()), "-f", "_NET_WM_ICON", "32c", "-set",
                                  "_NET_WM_ICON", values.join(u',')});
    // xprop draws this property as text pictures, headed by their sizes.
    ASSERT_TRUE(waitUntil([&] {
        return run(QStringLiteral("xprop"), {"-id", QString::number(withIcon.window()), "_NET_WM_ICON"})
            .contains(QStringLiteral("3 x 3"));
    }));

    const QList<WindowInfo> listing = service().windows();
    // The window manager gives every window without an icon one of its own: a window with neither is one that
    // has gone since it was listed.
    bare.kill();
    ASSERT_TRUE(bare.waitForExit());
    ASSERT_TRUE(waitUntil([&] { return !service().windowInfo(bare.window()); }))
        << "the server destroys the window with its client";
    ApplicationIcons icons(&service());
    struct Case {
        const char* name;
        TestClient* client;
        std::optional<QRgb> centre;
    };
    const std::array<Case, 3> cases{{
        {"the desktop entry's icon", &withEntry, 0xff00ff00},
        {"the largest _NET_WM_ICON", &withIcon, 0xff0000ff},
        {"neither", &bare, std::nullopt},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = icons.forProcess(c.client->pid(), listing);
        ASSERT_EQ(image.has_value(), c.centre.has_value());
        if (!image)
            continue;
        EXPECT_EQ(image->size(), QSize(ApplicationIcons::kSide, ApplicationIcons::kSide));
        EXPECT_EQ(centre(*image), *c.centre);
    }
    EXPECT_FALSE(icons.forProcess(withIcon.pid(), {})) << "only the windows it is given are read";
}

}  // namespace qv::windowkit::test
