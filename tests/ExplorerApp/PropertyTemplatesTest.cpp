#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <mutex>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/PropertiesModel.h"
#include "ExplorerApp/PropertiesWindowController.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FolderTemplateAttributes.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "ExplorerCore/NativePath.h"
#include "PropertiesTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

using explorer::FolderTemplate;

/// Template records in memory, or on disk through the extended attributes; a folder may be made to fail writes.
class TemplateAttributesDouble final : public explorer::FolderTemplateAttributes {
public:
    explicit TemplateAttributesDouble(bool onDisk = false) : m_onDisk(onDisk) {}

    Expected<std::optional<QByteArray>, int> read(const QString& folder) const override
    {
        if (m_onDisk)
            return m_disk.read(folder);
        std::lock_guard lock(m_mutex);
        if (m_values.contains(folder))
            return std::optional(m_values.value(folder));
        return std::optional<QByteArray>();
    }
    Expected<void, int> write(const QString& folder, const QByteArray& bytes) const override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_failures.contains(folder))
                return Unexpected(m_failures.value(folder));
            if (!m_onDisk) {
                m_values.insert(folder, bytes);
                return {};
            }
        }
        return m_disk.write(folder, bytes);
    }
    Expected<void, int> remove(const QString& folder) const override
    {
        if (m_onDisk)
            return m_disk.remove(folder);
        std::lock_guard lock(m_mutex);
        m_values.remove(folder);
        return {};
    }
    void fail(const QString& folder, int errnoValue)
    {
        std::lock_guard lock(m_mutex);
        m_failures.insert(folder, errnoValue);
    }

private:
    bool m_onDisk;
    explorer::XattrFolderTemplateAttributes m_disk;
    mutable std::mutex m_mutex;
    mutable QHash<QString, QByteArray> m_values;
    QHash<QString, int> m_failures;
};

std::unique_ptr<PropertiesWindowController> openedFolder(const QString& folder,
                                                         std::shared_ptr<const explorer::FileSystemService> fs,
                                                         std::shared_ptr<explorer::FolderTemplateStore> store)
{
    auto services = test::propertiesServices(std::move(fs));
    services.templates = std::move(store);
    auto controller = std::make_unique<PropertiesWindowController>(folder, services);
    EXPECT_TRUE(qv::test::waitUntil([&] { return !controller->isLoading(); }));
    return controller;
}

}  // namespace

TEST(PropertyTemplatesTest, ChoosingNoTemplateShowsTheInheritedOne)
{
    const test::OffscreenLogs logs;
    auto fs = std::make_shared<test::PatchedFileSystem>();
    fs->fake.add(u"/m/m\u00fasica/\u00e1lbum"_qs, true);
    auto store = std::make_shared<explorer::FolderTemplateStore>(std::make_shared<TemplateAttributesDouble>(), nullptr,
                                                                 [] { return std::optional(QStringList{u"/"_qs}); });
    ASSERT_TRUE(store->set(FolderTemplate::music, u"/m/m\u00fasica"_qs));
    const auto controller = openedFolder(u"/m/m\u00fasica/\u00e1lbum"_qs, fs, store);
    PropertiesModel& m = controller->model();
    ASSERT_TRUE(m.canCustomize());
    EXPECT_EQ(m.ownTemplate(), std::nullopt);
    ASSERT_TRUE(m.inheritedTemplate());
    QSignalSpy templateChanged(controller.get(), &PropertiesWindowController::templateChanged);
    m.onSelectTemplate(FolderTemplate::pictures);
    EXPECT_EQ(m.ownTemplate(), FolderTemplate::pictures);
    EXPECT_EQ(m.inheritedTemplate(), std::nullopt);
    m.onSelectTemplate(std::nullopt);
    EXPECT_EQ(m.ownTemplate(), std::nullopt);
    ASSERT_TRUE(m.inheritedTemplate());
    EXPECT_EQ(m.inheritedTemplate()->folderTemplate, FolderTemplate::music);
    EXPECT_EQ(m.inheritedTemplate()->origin, u"/m/m\u00fasica"_qs);
    EXPECT_EQ(templateChanged.count(), 2);
}

// Three subfolders: one written, one on a read-only bind mount (falls back to the list), one failing for another
// reason; the report gives the three counts.
TEST(PropertyTemplatesTest, ASubfolderWalkReportsWrittenFallenBackAndFailed)
{
    const test::OffscreenLogs logs;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace of its own (CI runs as root)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString top = dir.filePath(u"top"_qs);
    for (const char* sub : {"top/a", "top/ro", "top/bad", "source"})
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(sub))));
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    const QByteArray source = explorer::native(dir.filePath(u"source"_qs));
    const QByteArray target = explorer::native(dir.filePath(u"top/ro"_qs));
    ASSERT_EQ(::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr), 0);
    const auto unmount = qScopeGuard([&] { ::umount2(target.constData(), MNT_DETACH); });
    ASSERT_EQ(::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);

    auto attributes = std::make_shared<TemplateAttributesDouble>(true);
    attributes->fail(dir.filePath(u"top/bad"_qs), EIO);
    auto store = std::make_shared<explorer::FolderTemplateStore>(attributes, nullptr);
    const auto controller = openedFolder(top, std::make_shared<explorer::DiskFileSystem>(), store);
    PropertiesModel& m = controller->model();
    QSignalSpy templateChanged(controller.get(), &PropertiesWindowController::templateChanged);
    m.onApplyToSubfolders(true);
    EXPECT_FALSE(m.isApplyingToSubfolders()) << "nothing is written before a template is chosen";
    m.onSelectTemplate(FolderTemplate::documents);
    EXPECT_TRUE(m.isApplyingToSubfolders());
    ASSERT_TRUE(qv::test::waitUntil([&] { return !m.isApplyingToSubfolders(); }));
    explorer::SubfolderApplyReport expected;
    expected.written = 1;
    expected.fellBack = 1;
    expected.failed = 1;
    EXPECT_EQ(m.subfolderReport(), PropertiesWindowController::subfolderText(expected));
    EXPECT_EQ(m.subfolderReport(), L::count(u"explorer.properties.subfoldersApplied"_qs, 1, L::locale())
                                       + u" \u00b7 "_qs + L::string(u"explorer.properties.subfoldersFellBack"_qs).arg(1)
                                       + u" \u00b7 "_qs + L::string(u"explorer.properties.subfoldersFailed"_qs).arg(1));
    EXPECT_EQ(store->templateAt(dir.filePath(u"top/ro"_qs)), FolderTemplate::documents) << "from the list";
    EXPECT_EQ(templateChanged.count(), 2) << "the choice, then the walk";
}

// A second template while a walk runs: the first is cancelled and never reports; the progress starts again at 0.
TEST(PropertyTemplatesTest, ASecondTemplateCancelsTheFirstWalk)
{
    const test::OffscreenLogs logs;
    auto fs = std::make_shared<test::PatchedFileSystem>();
    for (int i = 0; i < 40; ++i)
        fs->fake.add(u"/w/top/d%1/e"_qs.arg(i), true);
    fs->fake.setDelay(std::chrono::milliseconds(5));
    auto attributes = std::make_shared<TemplateAttributesDouble>();
    auto store = std::make_shared<explorer::FolderTemplateStore>(attributes, nullptr,
                                                                 [] { return std::optional(QStringList{u"/"_qs}); });
    const auto controller = openedFolder(u"/w/top"_qs, fs, store);
    PropertiesModel& m = controller->model();
    QStringList reports;
    QList<int> progress;
    QObject::connect(&m, &PropertiesModel::changed, [&](PropertiesModel::Field field) {
        if (field == PropertiesModel::Field::subfolderReport && !m.subfolderReport().isEmpty())
            reports.append(m.subfolderReport());
        if (field == PropertiesModel::Field::subfolderProgress)
            progress.append(m.subfolderProgress());
    });
    m.onApplyToSubfolders(true);
    m.onSelectTemplate(FolderTemplate::pictures);
    ASSERT_TRUE(qv::test::waitUntil([&] { return m.subfolderProgress() > 0; }));
    progress.clear();
    m.onSelectTemplate(FolderTemplate::videos);
    EXPECT_EQ(m.subfolderProgress(), 0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !m.isApplyingToSubfolders(); }));
    ioThreadPool().waitForDone();
    QCoreApplication::processEvents();
    explorer::SubfolderApplyReport all;
    all.written = 80;
    EXPECT_EQ(reports, QStringList{PropertiesWindowController::subfolderText(all)}) << "the first walk is silent";
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 0);
    EXPECT_EQ(store->templateAt(u"/w/top/d7/e"_qs), FolderTemplate::videos);
}

TEST(PropertyTemplatesTest, ReportTexts)
{
    const test::OffscreenLogs logs;
    explorer::SubfolderApplyReport cancelled;
    cancelled.cancelled = true;
    EXPECT_EQ(PropertiesWindowController::subfolderText(cancelled),
              L::count(u"explorer.properties.subfoldersApplied"_qs, 0, L::locale()) + u" \u00b7 "_qs
                  + L::string(u"explorer.properties.subfoldersCancelled"_qs));
    explorer::SubfolderApplyReport some;
    some.written = 3;
    some.failed = 2;
    EXPECT_EQ(PropertiesWindowController::subfolderText(some),
              L::count(u"explorer.properties.subfoldersApplied"_qs, 3, L::locale()) + u" \u00b7 "_qs
                  + L::string(u"explorer.properties.subfoldersFailed"_qs).arg(2));
}

}  // namespace qv::explorerapp
