#include "QuorvelleCoreUI/FilePromiseReceiving.h"

#include <sys/stat.h>

#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"

namespace qv {

namespace {

/// Resumes the waiting receive exactly once: the reader (any thread) and the deadline (main thread) race for it.
class ResumeOnce final {
public:
    explicit ResumeOnce(std::function<void(std::optional<QString>)> continuation)
        : m_continuation(std::move(continuation))
    {
    }
    void setDeadline(QPointer<QTimer> deadline)
    {
        std::lock_guard lock(m_lock);
        m_deadline = std::move(deadline);
    }
    void resume(std::optional<QString> path)
    {
        std::function<void(std::optional<QString>)> continuation;
        QPointer<QTimer> deadline;
        {
            std::lock_guard lock(m_lock);
            continuation = std::exchange(m_continuation, nullptr);
            deadline = std::exchange(m_deadline, nullptr);
        }
        // The timer lives on the main thread: it is stopped there.
        if (deadline)
            QMetaObject::invokeMethod(
                deadline,
                [deadline] {
                    if (deadline)
                        deadline->deleteLater();
                },
                Qt::QueuedConnection);
        if (continuation)
            continuation(std::move(path));
    }

private:
    std::mutex m_lock;
    std::function<void(std::optional<QString>)> m_continuation;
    QPointer<QTimer> m_deadline;
};

}  // namespace

void FilePromiseReceiving::receive(std::shared_ptr<FilePromiseReceiver> receiver, const QString& folderPrefix,
                                   std::optional<std::chrono::milliseconds> deadline, QObject* context, Done done)
{
    const QString folder = FilePromiseReceiver::receivingFolder() + u'/' + folderPrefix
                           + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (::mkdir(qv::FileNameCodec::encode(folder).constData(), 0700) != 0) {
        done(std::nullopt);
        return;
    }
    QPointer<QObject> owner(context);
    auto finish = [owner, folder, done = std::move(done)](std::optional<QString> path) {
        if (!path)
            QDir(folder).removeRecursively();
        if (owner)
            done(std::move(path));
        else if (path)
            QDir(folder).removeRecursively();
    };
    auto box = std::make_shared<ResumeOnce>([finish](std::optional<QString> path) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [finish, path = std::move(path)]() mutable { finish(std::move(path)); },
            Qt::QueuedConnection);
    });
    if (deadline) {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [box, timer] {
            timer->deleteLater();
            box->resume(std::nullopt);
        });
        box->setDeadline(timer);
        timer->start(std::max(*deadline, std::chrono::milliseconds(0)));
    }
    receiver->receivePromisedFiles(folder, [box](std::optional<QString> path, std::optional<QString> error) {
        box->resume(error ? std::nullopt : std::move(path));
    });
}

void FilePromiseReceiving::discard(const QString& path)
{
    // Only a folder of the receiving place: a path from elsewhere never takes its folder with it.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (QFileInfo(folder.absolutePath()).canonicalFilePath()
        == QFileInfo(FilePromiseReceiver::receivingFolder()).canonicalFilePath())
        QDir(folder.absoluteFilePath()).removeRecursively();
}

}  // namespace qv
