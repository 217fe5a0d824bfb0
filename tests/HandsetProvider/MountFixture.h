#pragma once

// A phone domain mounted by the real program inside the test's own mount namespace, served by the agent's phones
// service over an in-memory phone that lives in the test.

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "ChannelFixture.h"
#include "HandsetProvider/PhoneItem.h"
#include "Phones/PhonesService.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "Platform/ChildProcess.h"
#include "Platform/FileNameCodec.h"
#include "Platform/MountTable.h"
#include "QvTestPaths.h"

namespace qv::handsetprovider::test {

inline const QString kMountSerial = QStringLiteral("SERIAL1");

/// The phones service, with uploads that can be held back until the test lets them go.
class GatedAgent final : public phonesxpc::PhonesAgentProtocol {
public:
    explicit GatedAgent(std::shared_ptr<phones::PhonesService> service) : m_service(std::move(service)) {}

    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    void release()
    {
        std::vector<std::function<void()>> held;
        {
            const std::lock_guard lock(m_mutex);
            m_holding = false;
            held.swap(m_held);
        }
        for (auto& call : held)
            call();
    }
    int held()
    {
        const std::lock_guard lock(m_mutex);
        return int(m_held.size());
    }

    void item(const QString& d, const QString& i, RecordReply r) override { m_service->item(d, i, std::move(r)); }
    void list(const QString& d, const QString& f, RecordsReply r) override { m_service->list(d, f, std::move(r)); }
    void listAll(const QString& d, RecordsReply r) override { m_service->listAll(d, std::move(r)); }
    void syncAnchor(const QString& d, AnchorReply r) override { m_service->syncAnchor(d, std::move(r)); }
    void upload(const QString& d, Fd from, const QString& p, const QString& n, RecordReply r) override
    {
        gate([=, this] { m_service->upload(d, from, p, n, r); });
    }
    void replaceContents(const QString& d, const QString& i, Fd from, RecordReply r) override
    {
        gate([=, this] { m_service->replaceContents(d, i, from, r); });
    }
    void remove(const QString& d, const QString& i, ErrorReply r) override { m_service->remove(d, i, std::move(r)); }
    void rename(const QString& d, const QString& i, const QString& t, RecordReply r) override
    {
        m_service->rename(d, i, t, std::move(r));
    }
    void move(const QString& d, const QString& i, const QString& p, RecordReply r) override
    {
        m_service->move(d, i, p, std::move(r));
    }
    void createFolder(const QString& d, const QString& n, const QString& p, RecordReply r) override
    {
        m_service->createFolder(d, n, p, std::move(r));
    }
    void thumbnail(const QString& d, const QString& i, qint64 s, const QString& q, DataReply r) override
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_thumbnailCalls;
            if (m_holdingThumbnails) {
                m_heldThumbnails.push_back([=, this] { m_service->thumbnail(d, i, s, q, r); });
                return;
            }
        }
        m_service->thumbnail(d, i, s, q, std::move(r));
    }
    void cancelThumbnails(const QString& q) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_cancelled << q;
        }
        m_service->cancelThumbnails(q);
    }
    void download(const QString& d, const QString& i, Fd into, ErrorReply r) override
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_downloads;
        }
        m_service->download(d, i, std::move(into), std::move(r));
    }

    /// Thumbnail calls wait until `releaseThumbnails`, in order, one at a time when asked.
    void holdThumbnails()
    {
        const std::lock_guard lock(m_mutex);
        m_holdingThumbnails = true;
    }
    void releaseThumbnails(int count = -1)
    {
        std::vector<std::function<void()>> now;
        {
            const std::lock_guard lock(m_mutex);
            const auto end = count < 0 || size_t(count) > m_heldThumbnails.size() ? m_heldThumbnails.end()
                                                                                  : m_heldThumbnails.begin() + count;
            now.assign(std::make_move_iterator(m_heldThumbnails.begin()), std::make_move_iterator(end));
            m_heldThumbnails.erase(m_heldThumbnails.begin(), end);
            if (count < 0)
                m_holdingThumbnails = false;
        }
        for (auto& call : now)
            call();
    }
    int thumbnailCalls()
    {
        const std::lock_guard lock(m_mutex);
        return m_thumbnailCalls;
    }
    int heldThumbnails()
    {
        const std::lock_guard lock(m_mutex);
        return int(m_heldThumbnails.size());
    }
    QStringList cancelledThumbnails()
    {
        const std::lock_guard lock(m_mutex);
        return m_cancelled;
    }
    /// Contents fetched for a read through the mount.
    int downloads()
    {
        const std::lock_guard lock(m_mutex);
        return m_downloads;
    }

private:
    void gate(std::function<void()> call)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_holding) {
                m_held.push_back(std::move(call));
                return;
            }
        }
        call();
    }

    std::shared_ptr<phones::PhonesService> m_service;
    std::mutex m_mutex;
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
    bool m_holdingThumbnails = false;
    std::vector<std::function<void()>> m_heldThumbnails;
    int m_thumbnailCalls = 0;
    int m_downloads = 0;
    QStringList m_cancelled;
};

inline phonescore::PhonePath phonePath(const QString& slashed)
{
    return phonescore::PhonePath(slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

class MountFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<phonescore::FakePhoneBackend> backend;
    std::shared_ptr<phones::PhonesService> service;
    std::shared_ptr<GatedAgent> agent;
    std::unique_ptr<AgentLink> link;
    QProcess program;
    /// The mount point below the temporary folder.
    QString mountName = QStringLiteral("mnt");
    /// Where the program's stderr goes: the test's own by default; a test that reads it separates it.
    QProcess::ProcessChannelMode programChannels = QProcess::ForwardedErrorChannel;
    /// How the agent makes thumbnails: none by default.
    phones::ThumbnailRendering rendering = phones::ThumbnailRendering::none();

    QString mountPoint() const { return dir.filePath(mountName); }
    QString socket() const { return dir.filePath(QStringLiteral("run/agent.sock")); }
    QString at(const QString& relative) const { return mountPoint() + u'/' + relative; }
    static QByteArray native(const QString& path) { return FileNameCodec::encode(path); }

    // The namespace comes first, before this test starts any thread: everything started later shares it.
    void SetUp() override
    {
        ASSERT_EQ(::geteuid(), 0u) << "the mount tests run as root, as CI does";
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
        ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(mountPoint()));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
        ASSERT_EQ(::chmod(native(dir.filePath(QStringLiteral("run"))).constData(), 0700), 0);
    }

    void TearDown() override
    {
        link.reset();
        if (program.state() != QProcess::NotRunning) {
            ::kill(pid_t(program.processId()), SIGTERM);
            if (!program.waitForFinished(20000))
                program.kill();
            program.waitForFinished(5000);
        }
        ::umount2(native(mountPoint()).constData(), MNT_DETACH);
        if (service)
            service->waitForIdle(std::chrono::seconds(30));
    }

    void makePhone(QHash<phonescore::PhonePath, QByteArray> files, QList<phonescore::PhonePath> folders)
    {
        backend = std::make_shared<phonescore::FakePhoneBackend>(phonescore::PhoneKind::android, std::move(files),
                                                                 std::move(folders));
        attachPhone(backend);
    }

    /// The phones service over any backend, served to the mount.
    void attachPhone(std::shared_ptr<phonescore::PhoneBackend> phone)
    {
        service = std::make_shared<phones::PhonesService>(phones::IdentityStore(dir.filePath(QStringLiteral("ids"))),
                                                          dir.filePath(QStringLiteral("transfer")), rendering);
        service->attach(kMountSerial, std::move(phone), std::make_shared<phonescore::ManualSleeper>());
        agent = std::make_shared<GatedAgent>(service);
    }

    /// A phone with two storages, a few folders and files.
    void makeStandardPhone()
    {
        makePhone({{phonePath(QStringLiteral("Interno/DCIM/foto.jpg")), QByteArray(70000, 'j')},
                   {phonePath(QStringLiteral("Interno/ação.txt")), QByteArray("olá")},
                   {phonePath(QStringLiteral("Interno/Cheia/a.txt")), QByteArray("a")},
                   {phonePath(QStringLiteral("Cartão/b.bin")), QByteArray("bb")}},
                  {phonePath(QStringLiteral("Interno")), phonePath(QStringLiteral("Interno/DCIM")),
                   phonePath(QStringLiteral("Interno/Vazia")), phonePath(QStringLiteral("Interno/Cheia")),
                   phonePath(QStringLiteral("Cartão"))});
    }

    bool mounted() const
    {
        const auto table = platform::MountTable::read();
        if (!table)
            return false;
        for (const auto& row : *table) {
            if (QDir::cleanPath(row.mountPoint) == QDir::cleanPath(mountPoint())
                && row.fullType() == u"fuse.quorvelle-phone")
                return true;
        }
        return false;
    }

    /// Starts the program and waits (bounded) for its mount; links the agent unless told not to.
    void start(QStringList extra = {}, bool linkAgent = true)
    {
        QStringList args{QStringLiteral("--domain"),       kMountSerial,
                         QStringLiteral("--display-name"), QStringLiteral("Telefone"),
                         QStringLiteral("--mount"),        mountPoint(),
                         QStringLiteral("--socket"),       socket(),
                         QStringLiteral("--state"),        dir.filePath(QStringLiteral("state")),
                         QStringLiteral("--cache"),        dir.filePath(QStringLiteral("cache"))};
        args += extra;
        platform::ChildProcess::prepareAttached(program);
        program.setProcessChannelMode(programChannels);
        program.start(HANDSET_PROVIDER_PATH, args);
        ASSERT_TRUE(program.waitForStarted(20000)) << program.errorString().toStdString();
        QElapsedTimer clock;
        clock.start();
        while (!mounted() && program.state() == QProcess::Running && clock.elapsed() < 20000)
            QThread::msleep(20);
        ASSERT_TRUE(mounted()) << "no mount; the program " << (program.state() == QProcess::Running ? "runs" : "ended")
                               << " with " << program.exitCode();
        if (linkAgent)
            linkTheAgent();
    }

    void linkTheAgent()
    {
        link = std::make_unique<AgentLink>(socket(), agent);
        ASSERT_TRUE(link->notice(kMountSerial));
    }

    /// Polls `condition` up to 20 s.
    template <class F>
    static bool eventually(F condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > 20000)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    QStringList names(const QString& relative) const
    {
        QStringList found =
            QDir(at(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        found.sort();
        return found;
    }

    QByteArray read(const QString& relative) const
    {
        QFile f(at(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    /// The errno of writing a whole file through the mount (0 when close succeeded too).
    int write(const QString& relative, const QByteArray& bytes) const
    {
        const int fd = ::open(native(at(relative)).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
            const int e = errno;
            ::close(fd);
            return e;
        }
        return ::close(fd) == 0 ? 0 : errno;
    }

    QByteArray upload(const QString& relative) const
    {
        char value[64] = {};
        const ssize_t n = ::getxattr(native(at(relative)).constData(), "user.quorvelle.upload", value, sizeof value);
        return n < 0 ? QByteArray("errno ") + QByteArray::number(errno) : QByteArray(value, int(n));
    }

    static int errorOf(int result) { return result == 0 ? 0 : errno; }
};

}  // namespace qv::handsetprovider::test
