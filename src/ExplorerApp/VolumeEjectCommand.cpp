#include "ExplorerApp/VolumeEjectCommand.h"

#include <QCoro/QCoroFuture>
#include <QWidget>

#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerCore/FilePath.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

VolumeEjectCommand::VolumeEjectCommand(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    if (!m_services.traits) {
        auto sources = std::make_shared<const explorer::VolumeEject::Sources>(
            explorer::VolumeEject::systemSources(std::make_shared<explorer::UDisksVolumeFacts>(
                std::make_shared<platform::UDisks2Client>(), std::make_shared<explorer::SysfsVolumeFacts>())));
        m_services.traits = [sources](const QString& path) { return explorer::VolumeEject::traits(path, *sources); };
    }
}

QString VolumeEjectCommand::message(const EjectFailure& failure, const QString& name, const QLocale& locale)
{
    if (failure.kind == EjectFailure::Kind::failed)
        return L::string(QStringLiteral("explorer.eject.failed")).arg(name);
    if (failure.names.isEmpty())
        return L::string(QStringLiteral("explorer.eject.inUse")).arg(name);
    return L::string(QStringLiteral("explorer.eject.inUseBy")).arg(name, locale.createSeparatedList(failure.names));
}

void VolumeEjectCommand::eject(const QString& path, const QString& name)
{
    // Started from the event loop: `finished` never comes inside this call, however quick the answer.
    QMetaObject::invokeMethod(
        this, [this, path, name] { (void)run(QPointer(this), path, name); }, Qt::QueuedConnection);
}

QCoro::Task<> VolumeEjectCommand::run(QPointer<VolumeEjectCommand> self, QString path, QString name)
{
    auto job = runIo([traits = self->m_services.traits, path](std::stop_token) { return traits(path); });
    QFuture<std::optional<explorer::VolumeEject::Traits>> read = job.future();
    const std::optional<explorer::VolumeEject::Traits> traits = co_await read;
    if (!self)
        co_return;
    if (!traits || !explorer::VolumeEject::isEjectable(*traits)) {
        Q_EMIT self->finished(path, false, EjectFailure::failed());
        co_return;
    }
    if (name.isEmpty())
        name = explorer::FilePath::normalize(path).section(u'/', -1);
    const EjectResult result = co_await VolumeEjector::eject(path, traits->isLocal, self->m_services.ejector);
    if (!self)
        co_return;
    if (result && self->m_services.dialogs) {
        const QPointer<QWidget> host = self->m_host;
        co_await self->m_services.dialogs->showError(host, message(*result, name));
        if (!self)
            co_return;
    }
    Q_EMIT self->finished(path, true, result);
}

}  // namespace qv::explorerapp

#include "moc_VolumeEjectCommand.cpp"
