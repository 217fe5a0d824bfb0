#include "PhonesUI/PhonesModule.h"

#include "Phones/DomainRegistering.h"
#include "Phones/PhoneDomainCoordinating.h"
#include "Phones/PhoneNoticeCenter.h"
#include "Phones/SystemPhoneNotifier.h"
#include "PhonesCore/Sleeper.h"
#include "PhonesUI/PhonesPane.h"
#include "PhonesUI/PhonesPaneModel.h"
#include "PhonesUI/SettingsPageOpening.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/ConnectedPhones.h"
#include "QuorvelleCoreUI/ApplicationActivation.h"

namespace qv::phones {

PhonesModule::PhonesModule(SettingsStore& settings, Collaborators c, QObject* parent)
    : Module(parent), m_settings(settings), m_coordinator(std::move(c.coordinator)),
      m_notifier(c.notifier ? std::move(c.notifier) : std::make_shared<SystemPhoneNotifier>()),
      m_pages(c.pages ? std::move(c.pages) : std::make_shared<NoSettingsPages>()),
      m_rescuer(c.rescuer ? std::move(*c.rescuer) : PreservedUploadsRescuer()),
      m_activation(c.activation ? std::move(c.activation) : ActivationSource(&onApplicationBecameActive))
{
    Q_ASSERT(m_coordinator);
    m_notices = std::make_unique<PhoneNoticeCenter>(m_notifier, c.schedule ? std::move(c.schedule)
                                                                           : phonescore::ContinuousSleeper::shared());
    QPointer<PhonesModule> self(this);
    m_coordinator->setCallbacks({
        [self](const phonescore::DeviceIdentity& identity, const ICCameraDriver::Event& event) {
            if (self)
                self->onDeviceEvent(identity, event);
        },
        [self](const QString& serial) {
            if (!self)
                return;
            self->forgetUnreadable(serial);
            self->m_notices->connectionEnded(serial);
        },
        [self](HandsetProviderState state) {
            if (self && self->m_paneModel)
                self->m_paneModel->setExtensionState(state);
        },
        [self](const PreservedUploads& uploads) {
            if (self)
                self->onUploadsPreserved(uploads);
        },
    });
}

PhonesModule::~PhonesModule()
{
    // The coordinator may call back while it goes: nothing of this module is reached any more.
    if (m_coordinator)
        m_coordinator->setCallbacks({});
}

Expected<void, SuiteError> PhonesModule::start()
{
    if (m_running)
        return {};
    m_running = true;
    QPointer<PhonesModule> self(this);
    m_activationObserver.emplace(m_activation([self] {
        if (self)
            self->refresh();
    }));
    m_coordinator->enable();
    refreshPermission();
    return {};
}

Expected<void, SuiteError> PhonesModule::userEnabled()
{
    (void)start();
    QPointer<PhonesModule> self(this);
    m_notifier->requestPermission([self](NotificationPermission permission) {
        if (self)
            self->setNotificationPermission(permission);
    });
    return {};
}

void PhonesModule::stop()
{
    end(Ending::suspend);
}

void PhonesModule::userDisabled()
{
    end(Ending::disable);
}

void PhonesModule::end(Ending ending)
{
    if (!m_running)
        return;
    m_running = false;
    m_activationObserver.reset();
    m_notices->reset();
    setUnreadablePhones({});
    if (ending == Ending::suspend)
        m_coordinator->suspend();
    else
        m_coordinator->disable();
}

void PhonesModule::refresh()
{
    if (!m_running)
        return;
    m_coordinator->refreshExtensionState();
    refreshPermission();
}

void PhonesModule::refreshPermission()
{
    QPointer<PhonesModule> self(this);
    m_notifier->permission([self](NotificationPermission permission) {
        if (self)
            self->setNotificationPermission(permission);
    });
}

void PhonesModule::onDeviceEvent(const phonescore::DeviceIdentity& identity, const ICCameraDriver::Event& event)
{
    // Reading a catalogue proves the agent may reach the phone's device.
    if (std::holds_alternative<ICCameraDriver::CatalogReady>(event)) {
        setRemovableVolumesConfirmed(true);
        forgetUnreadable(identity.serial);
    }
    if (const auto* unreadable = std::get_if<ICCameraDriver::Unreadable>(&event)) {
        qCInfo(lcPhones).noquote() << QStringLiteral("celular sem acesso: %1").arg(rawString(unreadable->problem));
        QList<PhonesPaneModel::UnreadablePhone> phones = m_unreadablePhones;
        const PhonesPaneModel::UnreadablePhone phone{identity.serial, identity.name, unreadable->problem};
        const auto known =
            std::find_if(phones.begin(), phones.end(), [&](const auto& p) { return p.serial == identity.serial; });
        if (known == phones.end())
            phones.append(phone);
        else
            *known = phone;
        setUnreadablePhones(std::move(phones));
    }
    m_notices->handle(identity, event);
}

void PhonesModule::forgetUnreadable(const QString& serial)
{
    QList<PhonesPaneModel::UnreadablePhone> phones = m_unreadablePhones;
    phones.removeIf([&](const auto& p) { return p.serial == serial; });
    setUnreadablePhones(std::move(phones));
}

void PhonesModule::setUnreadablePhones(QList<PhonesPaneModel::UnreadablePhone> phones)
{
    if (phones == m_unreadablePhones)
        return;
    m_unreadablePhones = std::move(phones);
    if (m_paneModel)
        m_paneModel->setUnreadablePhones(m_unreadablePhones);
}

void PhonesModule::onUploadsPreserved(const PreservedUploads& uploads)
{
    // The job is not kept: stopping it would leave the files half moved, so it runs to its end even if the
    // module goes meanwhile.
    auto job = runIo([rescuer = m_rescuer, uploads](std::stop_token) { return rescuer.rescue(uploads); });
    whenFinished(
        job.future(), this,
        [this, deviceName = uploads.deviceName](std::optional<std::optional<PreservedUploadsRescuer::Rescue>> result) {
            const bool announce = result && *result;
            if (announce)
                m_notifier->postUploadsPreserved(deviceName, (*result)->folder, (*result)->inDestination);
            Q_EMIT rescueFinished(announce);
        });
}

void PhonesModule::setRemovableVolumesConfirmed(bool confirmed)
{
    m_removableVolumesConfirmed = confirmed;
    if (m_paneModel)
        m_paneModel->setRemovableVolumesConfirmed(confirmed);
}

void PhonesModule::setNotificationPermission(NotificationPermission permission)
{
    m_notificationPermission = permission;
    if (m_paneModel)
        m_paneModel->setNotificationPermission(permission);
}

QFuture<void> PhonesModule::clearLeftovers(SettingsStore& settings, std::shared_ptr<DomainRegistering> registrar,
                                           PreservedUploadsRescuer rescuer)
{
    if (!settings.load(ConnectedPhones::key, ConnectedPhones{}).phones.isEmpty()) {
        if (const auto saved = settings.save(ConnectedPhones{}, ConnectedPhones::key); !saved)
            qCWarning(lcPhones, "lista de celulares conectados não foi esvaziada: %s", qUtf8Printable(saved.error()));
    }
    // Not stopped with its handle: a removal left halfway would strand the domain's program.
    auto job = runIo([registrar = std::move(registrar), rescuer = std::move(rescuer)](std::stop_token) {
        const QStringList serials = registrar->existingDomainIDs();
        for (const QString& serial : serials) {
            if (const auto preserved = registrar->remove(serial))
                (void)rescuer.rescue(*preserved);
        }
        if (!serials.isEmpty())
            qCInfo(lcPhones, "domínios dos celulares removidos (módulo fora do build)");
    });
    return job.future();
}

PhonesPaneModel& PhonesModule::paneModel()
{
    if (!m_paneModel) {
        m_paneModel = new PhonesPaneModel(m_coordinator->extensionState(), m_removableVolumesConfirmed,
                                          m_notificationPermission, this);
        m_paneModel->setUnreadablePhones(m_unreadablePhones);
        m_paneModel->setModule(this, [this] { refresh(); });
    }
    return *m_paneModel;
}

QWidget* PhonesModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    return new PhonesPane(paneModel(), context, m_pages, parent);
}

}  // namespace qv::phones

#include "moc_PhonesModule.cpp"
