// The navigation tree over real folders: names that are not UTF-8 read, opened and dragged as their own bytes, and
// a folder the user may not read, as an unprivileged user.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include "ExplorerCore/DiskFileSystem.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "TreeTestSupport.h"

namespace {

using qv::explorer::TreeNode;
using qv::explorer::TreeSection;
using qv::explorerapp::TreeViewController;
using qv::test::treeText;

const char kUnreadableRoot[] = "QV_TREE_UNREADABLE_ROOT";

/// The tree of a window whose home folder is `home`, over the disk.
class TreeDiskBench : public qv::test::TreeBench {
protected:
    void startOnDisk(const QString& home)
    {
        QFile table(m_tables.filePath(QStringLiteral("mountinfo")));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
        table.close();
        qv::explorer::PlatformPaths::Folders folders;
        folders.home = home;
        folders.dataHome = home + QStringLiteral("/.local/share");
        const qv::explorer::DiskFileSystem::Environment environment{.paths = qv::explorer::PlatformPaths(folders),
                                                                    .mountInfo = table.fileName()};
        m_disk = std::make_shared<qv::explorer::DiskFileSystem>(environment);
        m_model = std::make_unique<qv::explorer::TreeModel>(
            m_disk, treeText("Box"), m_preferences, &m_recents, qv::explorer::ExplorerSettings{},
            [](const QString&) { return std::optional<QString>(); }, std::nullopt, home, [this] { return m_now; });
        ASSERT_TRUE(qv::test::waitUntil([&] { return m_model->loaded().isFinished(); }));
        m_tree = std::make_unique<TreeViewController>(m_model.get(), m_disk);
        m_tester = std::make_unique<QAbstractItemModelTester>(m_tree->outline(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        reload();
    }

    /// Each test may be a process of its own that ends right after: the disk reads still under way finish first.
    void TearDown() override
    {
        m_tree.reset();
        m_model.reset();
        qv::ioThreadPool().waitForDone(60000);
    }

    TreeNode::Ptr homeAt(const QString& home)
    {
        for (const TreeNode::Ptr& child : root(TreeSection::locations)->children().value_or(QList<TreeNode::Ptr>()))
            if (child->url() == home)
                return child;
        return nullptr;
    }

    QTemporaryDir m_tables;
    std::shared_ptr<qv::explorer::DiskFileSystem> m_disk;
};

TEST_F(TreeDiskBench, NamesThatAreNotUtf8AreReadOpenedAndDraggedAsTheirOwnBytes)
{
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    const QByteArray top = qv::FileNameCodec::encode(QDir(disk.path()).canonicalPath());
    const QByteArray odd = top + "/caf\xe9 \xff\nend";
    const QByteArray innerBytes = odd + "/inner\xfe";
    // Text paths cannot name these folders for the temporary folder's own clean-up: they go by their bytes.
    struct Removal {
        QByteArrayList folders;
        ~Removal()
        {
            for (const QByteArray& folder : folders)
                ::rmdir(folder.constData());
        }
    } removal{{innerBytes, odd}};
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(innerBytes.constData(), 0755), 0);
    const QString home = qv::FileNameCodec::decode(top);
    startOnDisk(home);
    const TreeNode::Ptr homeNode = homeAt(home);
    ASSERT_TRUE(homeNode);
    loadedFolder(homeNode);
    const QString oddPath = qv::FileNameCodec::decode(odd);
    const TreeNode::Ptr oddNode = nodeAt(oddPath);
    ASSERT_TRUE(oddNode) << "the folder is listed under its decoded name";
    EXPECT_EQ(qv::FileNameCodec::encode(*oddNode->url()), odd);
    loadedFolder(oddNode);
    const TreeNode::Ptr inner = nodeAt(qv::FileNameCodec::decode(innerBytes));
    ASSERT_TRUE(inner) << "the folder was read through its own bytes";
    EXPECT_EQ(m_tree->outline()->rowCount(indexOf(oddNode)), 1);

    std::unique_ptr<QMimeData> data(m_tree->dragData(inner));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")),
              "file://" + innerBytes.toPercentEncoding("/") + "\r\n");
}

TEST_F(TreeDiskBench, AnUnreadableFolderHasNoChildrenAndNoArrow)
{
    // The subject: run by the test below as a user who may not read the folder.
    const QByteArray given = qgetenv(kUnreadableRoot);
    if (given.isEmpty())
        GTEST_SKIP() << "run as an unprivileged user by the test that follows";
    const QString home = QString::fromLocal8Bit(given);
    const QString locked = home + QStringLiteral("/locked");
    startOnDisk(home);
    loadedFolder(homeAt(home));
    const TreeNode::Ptr node = nodeAt(locked);
    ASSERT_TRUE(node);
    // Opening it reads it: nothing can be read, so nothing shows and the arrow goes.
    QSignalSpy loaded(m_tree.get(), &TreeViewController::childrenLoaded);
    m_tree->loadAndExpand(node);
    ASSERT_TRUE(qv::test::waitUntil([&] {
        for (const QList<QVariant>& args : loaded)
            if (args.first().value<TreeNode::Ptr>() == node)
                return true;
        return false;
    }));
    EXPECT_EQ(node->lastError(), qv::explorer::FileSystemError::permissionDenied);
    EXPECT_EQ(m_tree->outline()->rowCount(indexOf(node)), 0);
    EXPECT_FALSE(m_tree->outline()->hasChildren(indexOf(node))) << "no arrow";
}

TEST_F(TreeDiskBench, AnUnreadableFolderAsAnUnprivilegedUser)
{
    if (!qgetenv(kUnreadableRoot).isEmpty())
        GTEST_SKIP() << "the subject itself";
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(disk.path()).constData(), 0755), 0);
    const QString locked = disk.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked + QStringLiteral("/inside")));
    const QStringList subject{QCoreApplication::applicationFilePath(),
                              QStringLiteral("--gtest_filter=TreeDiskBench.AnUnreadableFolderHasNoChildrenAndNoArrow")};
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kUnreadableRoot), disk.path());
    environment.insert(QStringLiteral("HOME"), disk.path());
    child.setProcessEnvironment(environment);
    if (::geteuid() == 0) {
        // Root reads every folder: the subject runs as nobody, for whom the folder is closed.
        ASSERT_EQ(::chmod(qv::FileNameCodec::encode(locked).constData(), 0700), 0);
        child.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups")}
                        + subject);
    } else {
        ASSERT_EQ(::chmod(qv::FileNameCodec::encode(locked).constData(), 0), 0);
        child.start(subject.first(), subject.mid(1));
    }
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << "the subject ran and was not skipped";
    ::chmod(qv::FileNameCodec::encode(locked).constData(), 0700);
}

}  // namespace
