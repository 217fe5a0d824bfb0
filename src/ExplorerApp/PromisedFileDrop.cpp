#include "ExplorerApp/PromisedFileDrop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QSet>

#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerCore/NameValidator.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/SerialExecutor.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"
#include "QuorvelleCoreUI/FilePromiseReceiving.h"

namespace qv::explorerapp {

using explorer::ChangeFailure;
using explorer::OperationError;

namespace {

SerialExecutor& promisedFileQueue()
{
    static SerialExecutor executor(QStringLiteral("explorer.promisedFileDrop"));
    return executor;
}

QString promiseFailureName(const ChangeFailure& failure)
{
    return rawString(explorer::mapped(failure));
}

}  // namespace

QStringList PromisedFileDrop::draggedTypes()
{
    return {};
}

bool PromisedFileDrop::isPromiseOnly(const QMimeData& data)
{
    if (DragPasteboard::hasFiles(&data))
        return false;
    return !FilePromiseReceiver::receivers(data).isEmpty();
}

bool PromisedFileDrop::receive(const QMimeData& data, const QString& destination, Options options)
{
    return receive(FilePromiseReceiver::receivers(data), destination, std::move(options));
}

bool PromisedFileDrop::receive(const QList<std::shared_ptr<FilePromiseReceiver>>& receivers, const QString& destination,
                               Options options)
{
    if (receivers.isEmpty() || !options.fs)
        return false;
    qCInfo(lcExplorerDrop).noquote()
        << QStringLiteral("soltar promessa: %1 arquivo(s) prometido(s)").arg(receivers.size());
    QObject* context = options.context ? options.context : QCoreApplication::instance();
    for (const auto& receiver : receivers) {
        FilePromiseReceiving::receive(
            receiver, QString::fromLatin1(folderPrefix), options.deadline, context,
            [fs = options.fs, destination, finished = options.finished,
             owner = QPointer<QObject>(context)](std::optional<QString> delivered) {
                if (!delivered) {
                    qCCritical(lcExplorerDrop).noquote() << "promessa de arquivo não cumprida pela origem";
                    if (finished)
                        finished(std::nullopt);
                    return;
                }
                auto moved = promisedFileQueue().run([fs, file = *delivered, destination] {
                    auto placed = place(*fs, file, destination);
                    // The private folder goes whatever happened to the file: a file left in it is given up.
                    FilePromiseReceiving::discard(file);
                    return placed;
                });
                QObject* receiver = owner ? owner.data() : QCoreApplication::instance();
                whenFinished(moved, receiver, [finished](std::optional<Expected<QString, ChangeFailure>> placed) {
                    if (!placed || !*placed) {
                        qCCritical(lcExplorerDrop).noquote()
                            << QStringLiteral("promessa de arquivo não guardada na pasta: %1")
                                   .arg(placed ? promiseFailureName(placed->error()) : QStringLiteral("cancelled"));
                        if (finished)
                            finished(std::nullopt);
                        return;
                    }
                    if (finished)
                        finished(**placed);
                });
            });
    }
    return true;
}

Expected<QString, ChangeFailure> PromisedFileDrop::place(const explorer::FileSystemService& fs, const QString& file,
                                                         const QString& destination)
{
    const QString name = QFileInfo(file).fileName();
    auto listed = fs.briefContents(destination, {});
    if (!listed)
        return std::unexpected(ChangeFailure(explorer::mapped(listed.error())));
    QSet<QString> taken;
    for (const auto& entry : *listed)
        taken.insert(entry.name);
    const QString folder = destination.endsWith(u'/') ? destination : destination + u'/';
    for (int attempt = 0; attempt < moveAttempts; ++attempt) {
        const QString candidate = explorer::NameValidator::uniqueName(name, taken);
        const QString target = folder + candidate;
        auto moved = fs.moveItem(file, target, {});
        if (moved)
            return target;
        // Another program took the name since the listing: try the next free one, never over it.
        if (explorer::mapped(moved.error()) != OperationError::destinationExists)
            return std::unexpected(moved.error());
        taken.insert(candidate);
    }
    return std::unexpected(ChangeFailure(OperationError::destinationExists));
}

}  // namespace qv::explorerapp
