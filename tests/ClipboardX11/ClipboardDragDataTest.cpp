#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include "../ImageIO/ImageFixtures.h"
#include "ClipboardX11/ClipboardDragData.h"
#include "ClipboardX11/ClipboardPanel.h"
#include "Common/LogCapture.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "SessionTools.h"

namespace qv::clipboard {
namespace {

ClipboardItem dragItem(ClipboardPayload payload)
{
    return ClipboardItem(QUuid::createUuid(), std::move(payload), std::nullopt, std::nullopt,
                         QDateTime(QDate(2026, 12, 16), QTime(15, 0), QTimeZone::utc()), false);
}

using test::modeOf;

class ClipboardDragDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L::setPreferredLanguage(QStringLiteral("en"));
        ASSERT_TRUE(runtime.isValid());
        saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override
    {
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);
    }
    QStringList dragFolders() const
    {
        return QDir(runtime.filePath(QStringLiteral("quorvelle/drag"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir runtime;
    QByteArray saved;
    QByteArray png = image::test::encoded(image::test::patternImage(8, 6), paint::ImageFormat::png);
};

TEST_F(ClipboardDragDataTest, eachKindCarriesWhatItShould)
{
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/home/ana/a.txt"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/home/ana/b.txt"));
    const QUrl c = QUrl::fromLocalFile(QStringLiteral("/home/ana/c.txt"));
    struct Case {
        const char* name;
        QList<ClipboardItem> items;
        std::optional<QString> text;
        QList<QUrl> urls;
    };
    const std::vector<Case> cases{
        {"a text", {dragItem(payload::Text{QStringLiteral("alpha")})}, QStringLiteral("alpha"), {}},
        {"texts joined by line feeds",
         {dragItem(payload::Text{QStringLiteral("a")}), dragItem(payload::Text{QStringLiteral("b")})},
         QStringLiteral("a\nb"),
         {}},
        {"rich text as its plain text",
         {dragItem(payload::RichText{QByteArray("{\\rtf1 x}"), QStringLiteral("x")})},
         QStringLiteral("x"),
         {}},
        {"three files give the first", {dragItem(payload::Files{{a, b, c}})}, std::nullopt, {a}},
        {"the first file of each row",
         {dragItem(payload::Files{{a, b}}), dragItem(payload::Files{{c}})},
         std::nullopt,
         {a, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto data = ClipboardDragData::make(k.items, DragImageFormat::png, std::make_shared<DragFolder>());
        ASSERT_TRUE(data);
        EXPECT_EQ(data->formats().contains(QStringLiteral("text/plain")), k.text.has_value());
        if (k.text) {
            EXPECT_EQ(data->text(), *k.text);
        }
        EXPECT_FALSE(data->hasFormat(QStringLiteral("text/rtf")));
        EXPECT_EQ(data->urls(), k.urls);
    }
    EXPECT_FALSE(
        ClipboardDragData::make({dragItem(payload::Oversized{QStringLiteral("big")})}, DragImageFormat::png, nullptr))
        << "an oversized row starts no drag";
    EXPECT_FALSE(ClipboardDragData::make({}, DragImageFormat::png, nullptr));
}

TEST_F(ClipboardDragDataTest, anImageOffersItsBytesAndWritesItsFileOnlyWhenAsked)
{
    struct Case {
        DragImageFormat format;
        const char* name;
        QByteArray signature;
    };
    const std::vector<Case> cases{
        {DragImageFormat::png, "Image.png", QByteArray("\x89PNG", 4)},
        {DragImageFormat::jpeg, "Image.jpg", QByteArray("\xFF\xD8\xFF", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = std::make_shared<DragFolder>();
        const auto data = ClipboardDragData::make({dragItem(payload::Image{png, {8, 6}})}, c.format, folder);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->formats(), (QStringList{QStringLiteral("image/png"), QStringLiteral("text/uri-list")}));
        EXPECT_EQ(data->data(QStringLiteral("image/png")), png) << "the captured bytes unchanged";
        EXPECT_TRUE(data->writtenFiles().isEmpty()) << "nothing is encoded for a target that takes the data";
        EXPECT_TRUE(dragFolders().isEmpty());

        const QList<QUrl> urls = data->urls();
        ASSERT_EQ(urls.size(), 1);
        const QString path = urls[0].toLocalFile();
        EXPECT_EQ(QFileInfo(path).fileName(), QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith(c.signature));
        EXPECT_EQ(modeOf(path), 0600);
        EXPECT_EQ(modeOf(QFileInfo(path).path()), 0700);
        EXPECT_EQ(data->urls(), urls) << "written once";
        if (::geteuid() == 0) {
            // An unprivileged user reads neither through the folders nor, were they open, the file itself.
            ASSERT_EQ(::chmod(qv::FileNameCodec::encode(runtime.path()).constData(), 0755), 0);
            const auto readable = [&] {
                return QProcess::execute(QStringLiteral("setpriv"),
                                         {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                          QStringLiteral("--clear-groups"), QStringLiteral("cat"), path})
                       == 0;
            };
            EXPECT_FALSE(readable());
            for (const QString& dir : {runtime.filePath(QStringLiteral("quorvelle")),
                                       runtime.filePath(QStringLiteral("quorvelle/drag")), QFileInfo(path).path()})
                ASSERT_EQ(::chmod(qv::FileNameCodec::encode(dir).constData(), 0755), 0);
            EXPECT_FALSE(readable());
            ASSERT_EQ(::chmod(qv::FileNameCodec::encode(path).constData(), 0644), 0);
            EXPECT_TRUE(readable()) << "the same read succeeds once the file is open";
        }
        folder->remove();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(ClipboardDragDataTest, aPlantedLinkIsNeverFollowedAndBadImagesGiveNoFile)
{
    auto folder = std::make_shared<DragFolder>();
    const auto path = folder->path();
    ASSERT_TRUE(path);
    const QString target = runtime.filePath(QStringLiteral("target"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    ASSERT_TRUE(QFile::link(target, *path + QStringLiteral("/Image.png")));
    const auto data = ClipboardDragData::make(
        {dragItem(payload::Image{png, {8, 6}}), dragItem(payload::Image{png, {8, 6}})}, DragImageFormat::png, folder);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2) << "every image as a file";
    EXPECT_EQ(QFileInfo(urls[0].toLocalFile()).fileName(), QStringLiteral("Image (2).png"));
    EXPECT_EQ(QFileInfo(urls[1].toLocalFile()).fileName(), QStringLiteral("Image (3).png"));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));

    qv::test::LogCapture log;
    const auto bad = ClipboardDragData::make({dragItem(payload::Image{QByteArray("no image"), {1, 1}})},
                                             DragImageFormat::png, std::make_shared<DragFolder>());
    EXPECT_EQ(bad->data(QStringLiteral("image/tiff")), QByteArray("no image"));
    EXPECT_TRUE(bad->urls().isEmpty());
    ASSERT_EQ(log.messages(QStringLiteral("app.quorvelle.clipboard")).size(), 1);
    EXPECT_FALSE(log.messages(QStringLiteral("app.quorvelle.clipboard"))[0].contains(QStringLiteral("no image")));
}

TEST_F(ClipboardDragDataTest, thePanelsDragFolderGoesAtTheNextDragAndWithThePanel)
{
    qv::test::LogCapture platformNotes;
    auto panel = std::make_unique<ClipboardPanel>();
    panel->reload({dragItem(payload::Image{png, {8, 6}})});
    panel->show(QPointF(100, 900), std::nullopt);
    auto* list = panel->findChild<QAbstractItemView*>(QStringLiteral("clipboardPanel.list"));
    ASSERT_TRUE(list);
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    const auto first = panel->makeDragData();
    ASSERT_TRUE(first);
    const QString firstFile = first->urls().value(0).toLocalFile();
    ASSERT_TRUE(QFileInfo::exists(firstFile));
    const auto second = panel->makeDragData();
    EXPECT_FALSE(QFileInfo::exists(firstFile)) << "removed at the next drag";
    const QString secondFile = second->urls().value(0).toLocalFile();
    ASSERT_TRUE(QFileInfo::exists(secondFile));
    panel.reset();
    EXPECT_FALSE(QFileInfo::exists(secondFile)) << "removed with the panel";
    EXPECT_TRUE(dragFolders().isEmpty());
}

}  // namespace
}  // namespace qv::clipboard
