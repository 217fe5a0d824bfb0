#include "Agent/SatelliteRelauncher.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "Platform/DesktopEntryIndex.h"
#include "Platform/ProcessExitWatcher.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QuorvelleCore/Satellites/SatelliteLanguage.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "WindowKit/TimerDelayScheduler.h"

namespace qv::agent {

namespace {

std::optional<SatelliteDescriptor> descriptorOf(const QString& bundleID)
{
    for (const SatelliteDescriptor* d :
         {&SatelliteDescriptor::explorer(), &SatelliteDescriptor::notes(), &SatelliteDescriptor::paint()}) {
        if (d->bundleID == bundleID)
            return *d;
    }
    return std::nullopt;
}

void askToRelaunch(QWidget* host, std::function<void(bool)> answer)
{
    auto* box = new QMessageBox(host);
    box->setObjectName(QStringLiteral("prefs.general.language.relaunch"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Question);
    box->setText(L::string(QStringLiteral("prefs.general.language.relaunch.title")));
    box->setInformativeText(L::string(QStringLiteral("prefs.general.language.relaunch.body")));
    box->setAccessibleName(box->text());
    QPushButton* now =
        box->addButton(L::string(QStringLiteral("prefs.general.language.relaunch.now")), QMessageBox::AcceptRole);
    now->setObjectName(QStringLiteral("prefs.general.language.relaunch.now"));
    now->setAccessibleName(now->text());
    QPushButton* later =
        box->addButton(L::string(QStringLiteral("prefs.general.language.relaunch.later")), QMessageBox::RejectRole);
    later->setObjectName(QStringLiteral("prefs.general.language.relaunch.later"));
    later->setAccessibleName(later->text());
    box->setDefaultButton(now);
    box->setWindowModality(host ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, now, answer = std::move(answer)](int) { answer(box->clickedButton() == now); });
    box->open();
}

void tellNotReopened(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, QString(), text);
    box->setObjectName(QStringLiteral("prefs.general.language.relaunch.notReopened"));
    box->setAccessibleName(text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* ok =
        box->addButton(L::string(QStringLiteral("prefs.general.language.relaunch.ok")), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("prefs.general.language.relaunch.ok"));
    ok->setAccessibleName(ok->text());
    box->setWindowModality(Qt::ApplicationModal);
    box->open();
}

}  // namespace

SatelliteRelauncher::Environment SatelliteRelauncher::production()
{
    Environment e;
    e.processes = std::make_shared<BusSatelliteProcessControl>();
    e.locations = SatelliteLocations::standard();
    e.bundleIDs = SatelliteLanguage::satelliteBundleIDs;
    e.scheduler = std::make_shared<windowkit::TimerDelayScheduler>();
    e.offer = askToRelaunch;
    e.notReopened = tellNotReopened;
    e.desktopName = [index = std::make_shared<platform::DesktopEntryIndex>()](const QString& bundleID) {
        index->refreshIfChanged();
        const auto entry = index->entry(bundleID);
        return entry && !entry->name.isEmpty() ? std::optional<QString>(entry->name) : std::nullopt;
    };
    return e;
}

SatelliteRelauncher::SatelliteRelauncher(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

SatelliteRelauncher::~SatelliteRelauncher() = default;

QList<SatelliteRelauncher::RunningSatellite> SatelliteRelauncher::runningSatellites() const
{
    QList<RunningSatellite> running;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return running;
    for (const QString& bundleID : m_environment.bundleIDs) {
        const QDBusReply<uint> uid = bus.interface()->serviceUid(bundleID);
        if (!uid.isValid() || uid.value() != ::geteuid())
            continue;
        const QDBusReply<uint> pid = bus.interface()->servicePid(bundleID);
        // A pid beyond the kernel's range is no process of ours.
        if (!pid.isValid() || pid.value() == 0 || pid.value() > uint(std::numeric_limits<qint32>::max()))
            continue;
        RunningSatellite s;
        s.bundleID = bundleID;
        s.pid = qint32(pid.value());
        s.exit = platform::ProcessExitWatcher::watch(s.pid);
        if (!s.exit)
            continue;
        const auto descriptor = descriptorOf(bundleID);
        const auto desktop = m_environment.desktopName ? m_environment.desktopName(bundleID) : std::nullopt;
        s.name = desktop.value_or(descriptor ? descriptor->embeddedName : bundleID);
        if (descriptor) {
            if (const auto copy = SatelliteInstaller::installedCopy(*descriptor, m_environment.locations))
                s.bundle = copy->location;
        }
        running.append(std::move(s));
    }
    return running;
}

void SatelliteRelauncher::offerRelaunch(const QList<RunningSatellite>& running, QWidget* host)
{
    if (running.isEmpty() || !m_environment.offer)
        return;
    m_environment.offer(host, [self = QPointer(this), running](bool now) {
        if (now && self)
            self->relaunch(running);
    });
}

void SatelliteRelauncher::relaunch(const QList<RunningSatellite>& satellites)
{
    for (const RunningSatellite& s : satellites) {
        if (!s.bundle || !s.exit)
            continue;
        m_tracker.track({s.pid, *s.bundle, s.name});
        Awaited& awaited = m_awaited[s.pid];
        awaited = Awaited{s.bundleID, s.name, s.exit, false, false, {}};
        const qint32 pid = s.pid;
        connect(s.exit.get(), &platform::ProcessExitWatcher::exited, this, [this, pid](qint32) {
            const auto it = m_awaited.find(pid);
            if (it == m_awaited.end())
                return;
            it->second.exited = true;
            // Until the request is known to have arrived, an exit is not ours to answer.
            if (it->second.delivered)
                processDidTerminate(pid);
        });
        qCInfo(lcSatellites).noquote()
            << QStringLiteral("encerrando %1 (pid %2) para trocar o idioma").arg(s.name).arg(pid);
        m_environment.processes->requestQuit(s.bundleID, this,
                                             [this, pid](bool delivered) { quitDelivered(pid, delivered); });
    }
}

void SatelliteRelauncher::quitDelivered(qint32 pid, bool delivered)
{
    const auto it = m_awaited.find(pid);
    if (it == m_awaited.end() || !m_tracker.isTracking(pid))
        return;
    if (!delivered) {
        m_tracker.cancel(pid);
        qCCritical(lcSatellites).noquote()
            << QStringLiteral("pedido de encerramento de %1 não chegou").arg(it->second.name);
        const QString bundleID = it->second.bundleID;
        forget(pid);
        Q_EMIT cancelled(bundleID);
        if (m_awaited.empty())
            Q_EMIT idle();
        return;
    }
    it->second.delivered = true;
    if (it->second.exited) {
        processDidTerminate(pid);
        return;
    }
    it->second.giveUp = m_environment.scheduler->schedule(m_environment.giveUpAfter, [self = QPointer(this), pid] {
        if (self)
            self->giveUp(pid);
    });
}

void SatelliteRelauncher::processDidTerminate(qint32 pid)
{
    const auto entry = m_tracker.didTerminate(pid);
    const auto it = m_awaited.find(pid);
    if (!entry || it == m_awaited.end())
        return;
    const QString bundleID = it->second.bundleID;
    forget(pid);
    qCInfo(lcSatellites).noquote() << QStringLiteral("%1 saiu, relançando").arg(entry->name);
    const auto executable = ApplicationBundle{entry->url}.executablePath();
    // A launch while the name is still owned starts nothing and only says so by succeeding.
    const bool nameFree = !m_environment.processes->isRunning(bundleID);
    const std::optional<qint64> started =
        executable && nameFree
            ? m_environment.processes->launch(bundleID, *executable, {SatelliteWindowSession::restoreArgument}, false)
            : std::nullopt;
    if (started) {
        qCInfo(lcSatellites).noquote() << QStringLiteral("%1 relançado (pid %2)").arg(entry->name).arg(*started);
        Q_EMIT relaunched(bundleID);
    } else {
        qCCritical(lcSatellites).noquote()
            << QStringLiteral("falha ao relançar %1: %2")
                   .arg(entry->name, !executable ? QStringLiteral("o pacote %1 não nomeia um programa").arg(entry->url)
                                     : !nameFree ? QStringLiteral("o nome %1 ainda tem dono").arg(bundleID)
                                                 : QStringLiteral("%1 não pôde ser iniciado").arg(*executable));
        Q_EMIT relaunchFailed(bundleID);
    }
    if (m_awaited.empty())
        Q_EMIT idle();
}

void SatelliteRelauncher::giveUp(qint32 pid)
{
    const auto entry = m_tracker.expire(pid);
    const auto it = m_awaited.find(pid);
    if (!entry || it == m_awaited.end())
        return;
    const QString bundleID = it->second.bundleID;
    forget(pid);
    qCInfo(lcSatellites).noquote() << QStringLiteral("%1 não saiu no prazo; fica como está").arg(entry->name);
    if (m_environment.notReopened)
        m_environment.notReopened(
            L::string(QStringLiteral("prefs.general.language.relaunch.notReopened")).arg(entry->name));
    Q_EMIT gaveUp(bundleID);
    if (m_awaited.empty())
        Q_EMIT idle();
}

void SatelliteRelauncher::forget(qint32 pid)
{
    const auto it = m_awaited.find(pid);
    if (it == m_awaited.end())
        return;
    if (it->second.exit)
        disconnect(it->second.exit.get(), nullptr, this, nullptr);
    m_awaited.erase(it);
}

}  // namespace qv::agent

#include "moc_SatelliteRelauncher.cpp"
