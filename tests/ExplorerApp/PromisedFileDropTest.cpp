#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/PrivateFolders.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/PromisedFileDrop.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"

namespace {

using qv::explorerapp::PromisedFileDrop;

const QString kDropCategory = QStringLiteral("app.quorvelle.explorer.drop");
const QString kCountLine = QStringLiteral("soltar promessa: 1 arquivo(s) prometido(s)");
const QString kBrokenLine = QStringLiteral("promessa de arquivo não cumprida pela origem");

/// A drop target of a folder, as the listing's table would be: it takes promise-only drops and receives them.
class FolderDropTarget final : public QWidget {
public:
    FolderDropTarget(QString folder, PromisedFileDrop::Options options)
        : m_folder(std::move(folder)), m_options(std::move(options))
    {
        setAcceptDrops(true);
    }
    bool accepted = false;

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (PromisedFileDrop::isPromiseOnly(*event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    // Public: an unshown widget is no drop site for Qt's delivery, so the test hands the drop over itself.
    void dropEvent(QDropEvent* event) override
    {
        accepted = PromisedFileDrop::isPromiseOnly(*event->mimeData())
                   && PromisedFileDrop::receive(*event->mimeData(), m_folder, m_options);
        if (accepted)
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    QString m_folder;
    PromisedFileDrop::Options m_options;
};

/// A promise that never delivers.
class SilentPromise final : public qv::FilePromiseReceiver {
public:
    QStringList fileTypes() const override { return {QStringLiteral("image/png")}; }
    void receivePromisedFiles(const QString&, Reader) override {}
};

class PromisedFileDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Valid UTF-8 here, so that QFile and QDir name the same folder as the file-name codec.
        destination = folders.root() + QStringLiteral("/drop é\n");
        ASSERT_TRUE(QDir().mkpath(destination));
        options.fs = std::make_shared<qv::explorer::DiskFileSystem>();
        options.finished = [this](std::optional<QString> placed) {
            placedPaths.append(placed.value_or(QString()));
            ++ended;
        };
    }

    /// Delivers a synthetic drop of `data` on a target of the destination folder.
    bool drop(QMimeData& data)
    {
        FolderDropTarget target(destination, options);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        target.dropEvent(&event);
        return target.accepted;
    }

    QStringList leftoverReceivingFolders() const
    {
        return QDir(qv::FilePromiseReceiver::receivingFolder())
            .entryList({QStringLiteral("QuorvelleExplorer-drop-*")}, QDir::AllEntries | QDir::Hidden);
    }

    QByteArray contents(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    qv::test::PrivateFolders folders;
    QString destination;
    PromisedFileDrop::Options options;
    QStringList placedPaths;
    int ended = 0;
};

TEST_F(PromisedFileDropTest, ADragWithFileUrlsIsNoPromiseAndRegistersNoTypes)
{
    EXPECT_TRUE(PromisedFileDrop::draggedTypes().isEmpty());
    QMimeData both;
    both.setUrls({QUrl::fromLocalFile(QStringLiteral("/etc/hostname"))});
    both.setData(QStringLiteral("image/png"), "bytes");
    EXPECT_FALSE(PromisedFileDrop::isPromiseOnly(both));

    QMimeData data;
    data.setData(QStringLiteral("image/png"), "bytes");
    EXPECT_TRUE(PromisedFileDrop::isPromiseOnly(data));
}

TEST_F(PromisedFileDropTest, DroppedFileDataIsWrittenUnderAFreeNameAndLoggedOnce)
{
    qv::test::LogCapture capture;
    QMimeData data;
    data.setData(QStringLiteral("image/png"), "new picture");
    ASSERT_TRUE(drop(data));
    ASSERT_TRUE(qv::test::waitUntil([&] { return ended == 1; }));
    ASSERT_EQ(placedPaths.size(), 1);
    EXPECT_EQ(placedPaths[0], destination + QStringLiteral("/Dropped.png"));
    EXPECT_EQ(contents(placedPaths[0]), QByteArray("new picture"));
    EXPECT_EQ(capture.messages(kDropCategory), QStringList{kCountLine});
    EXPECT_TRUE(leftoverReceivingFolders().isEmpty()) << leftoverReceivingFolders().join(u' ').toStdString();
}

TEST_F(PromisedFileDropTest, AnItemThatHasTheNameIsNeverReplaced)
{
    QFile existing(destination + QStringLiteral("/Dropped.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old picture");
    existing.close();

    qv::test::LogCapture capture;
    QMimeData data;
    data.setData(QStringLiteral("image/png"), "new picture");
    ASSERT_TRUE(drop(data));
    ASSERT_TRUE(qv::test::waitUntil([&] { return ended == 1; }));
    EXPECT_EQ(placedPaths[0], destination + QStringLiteral("/Dropped (2).png"));
    EXPECT_EQ(contents(destination + QStringLiteral("/Dropped.png")), QByteArray("old picture"));
    EXPECT_EQ(contents(placedPaths[0]), QByteArray("new picture"));
}

/// The disk, except that listing a folder hands another program the first name a drop would take: the name is
/// taken between the listing and the move.
class RacingDisk final : public qv::explorer::DiskFileSystem {
public:
    qv::Expected<QList<qv::explorer::FileEntry>, qv::explorer::ReadFailure>
    briefContents(const QString& folder, std::stop_token stop) const override
    {
        auto listed = DiskFileSystem::briefContents(folder, stop);
        QFile taken(folder + QStringLiteral("/Dropped.png"));
        if (taken.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            taken.write("taken meanwhile");
        return listed;
    }
};

TEST_F(PromisedFileDropTest, ANameTakenMeanwhileIsTriedAgainWithTheNextFreeName)
{
    options.fs = std::make_shared<RacingDisk>();
    qv::test::LogCapture capture;
    QMimeData data;
    data.setData(QStringLiteral("image/png"), "new picture");
    ASSERT_TRUE(drop(data));
    ASSERT_TRUE(qv::test::waitUntil([&] { return ended == 1; }));
    EXPECT_EQ(placedPaths[0], destination + QStringLiteral("/Dropped (2).png"));
    EXPECT_EQ(contents(destination + QStringLiteral("/Dropped.png")), QByteArray("taken meanwhile"));
    EXPECT_EQ(contents(placedPaths[0]), QByteArray("new picture"));
}

TEST_F(PromisedFileDropTest, ADragWithoutFilesOrDataIsRefusedAndLogsNothing)
{
    qv::test::LogCapture capture;
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    EXPECT_FALSE(PromisedFileDrop::isPromiseOnly(text));
    EXPECT_FALSE(drop(text));
    EXPECT_FALSE(PromisedFileDrop::receive(text, destination, options));
    EXPECT_TRUE(capture.messages(kDropCategory).isEmpty());
    EXPECT_TRUE(QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(PromisedFileDropTest, NothingArrivingBeforeTheDeadlineWritesNothing)
{
    qv::test::LogCapture capture;
    options.deadline = std::chrono::milliseconds(1);
    ASSERT_TRUE(PromisedFileDrop::receive({std::make_shared<SilentPromise>()}, destination, options));
    ASSERT_TRUE(qv::test::waitUntil([&] { return ended == 1; }));
    EXPECT_TRUE(placedPaths[0].isEmpty());
    EXPECT_EQ(capture.messages(kDropCategory), (QStringList{kCountLine, kBrokenLine}));
    EXPECT_TRUE(QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(leftoverReceivingFolders().isEmpty());
}

}  // namespace
