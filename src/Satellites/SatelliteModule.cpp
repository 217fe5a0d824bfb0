#include "Satellites/SatelliteModule.h"

#include <QTimer>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/SatelliteInstalling.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/DockPinning.h"
#include "Satellites/DefaultHandlerRegistering.h"

namespace qv::satellites {

namespace {

SuiteError installError(const SatelliteInstallError& error)
{
    return {SatelliteModule::installErrorDomain, static_cast<qint64>(error.kind), error.name};
}

SuiteError handlerError(const DefaultHandlerError& error)
{
    return {SatelliteModule::handlerErrorDomain, static_cast<qint64>(error.kind), error.payload};
}

}  // namespace

SatelliteModule::SatelliteModule(SatelliteDescriptor descriptor, std::shared_ptr<SatelliteInstalling> installer,
                                 std::shared_ptr<DefaultHandlerRegistering> handlers, SettingsStore& settings,
                                 QObject* parent)
    : Module(parent)
    , m_descriptor(std::move(descriptor))
    , m_installer(std::move(installer))
    , m_handlers(std::move(handlers))
    , m_settings(settings)
{
    QPointer<SatelliteModule> self(this);
    m_sharedDomainObserver = m_settings.observeSharedDomain([self] {
        if (self)
            self->sharedDomainChanged();
    });
}

SatelliteModule::~SatelliteModule() = default;

QMetaObject::Connection SatelliteModule::observeLastFailure(QObject* context, std::function<void()> handler)
{
    return connect(this, &SatelliteModule::lastErrorChanged, context, [handler = std::move(handler)] { handler(); });
}

QString SatelliteModule::failureText(const SuiteError& error)
{
    static const char* const installKinds[] = {"embeddedCopyMissing", "installFailed", "removalFailed", "stillRunning",
                                               "launchFailed"};
    static const char* const handlerKinds[] = {"notInstalled", "unknownContentType", "refused"};
    const char* kind = nullptr;
    if (error.domain == installErrorDomain && error.code >= 0 && error.code < std::ssize(installKinds))
        kind = installKinds[error.code];
    else if (error.domain == handlerErrorDomain && error.code >= 0 && error.code < std::ssize(handlerKinds))
        kind = handlerKinds[error.code];
    if (!kind)
        return L::string(QStringLiteral("prefs.module.error.other")).arg(error.message);
    return L::string(QStringLiteral("prefs.module.error.") + QLatin1String(kind)).arg(error.message);
}

ModuleKind SatelliteModule::kind() const
{
    return ModuleKind::satellite;
}

void SatelliteModule::switchOn(SatelliteAction action)
{
    if (m_switchedOn)
        return;
    m_switchedOn = true;
    if (m_lastError) {
        m_lastError.reset();
        Q_EMIT lastErrorChanged();
    }
    schedule(action);
}

Expected<void, SuiteError> SatelliteModule::start()
{
    switchOn(SatelliteAction::ensureInstalled);
    return {};
}

void SatelliteModule::stop()
{
    m_switchedOn = false;
}

Expected<void, SuiteError> SatelliteModule::userEnabled()
{
    switchOn(enableAction());
    return {};
}

void SatelliteModule::userDisabled()
{
    m_switchedOn = false;
    schedule(SatelliteAction::disable);
}

void SatelliteModule::keepInDockChanged(bool keepsInDock)
{
    if (m_switchedOn)
        schedule(keepsInDock ? SatelliteAction::pinDock : SatelliteAction::unpinDock);
}

void SatelliteModule::openFromMenu()
{
    if (m_switchedOn)
        schedule(SatelliteAction::open);
}

bool SatelliteModule::isProcessRunning() const
{
    return m_installer->isProcessRunning(m_descriptor);
}

RerurPreferences SatelliteModule::suitePreferences() const
{
    return m_settings.load(RerurPreferences::key, RerurPreferences{}).validated();
}

void SatelliteModule::schedule(SatelliteAction action)
{
    m_queue.push_back(action);
    if (m_running)
        return;
    m_running = true;
    // The caller returns before the first step, as with any queued work.
    QTimer::singleShot(0, this, [self = QPointer<SatelliteModule>(this)] { run(self); });
}

QCoro::Task<> SatelliteModule::run(QPointer<SatelliteModule> self)
{
    while (self && !self->m_queue.empty()) {
        const SatelliteAction action = self->m_queue.front();
        self->m_queue.pop_front();
        auto failure = co_await perform(self, action);
        if (!self)
            co_return;
        if (failure) {
            // The user may be looking elsewhere (the explorer's switch springs back): the log keeps what failed.
            qCCritical(lcSatellites).noquote() << QStringLiteral("módulo %1: %2 (%3 %4)")
                                                      .arg(self->id(), SatelliteModule::failureText(*failure),
                                                           failure->domain, QString::number(failure->code));
            self->m_lastError = *failure;
            Q_EMIT self->lastErrorChanged();
            Q_EMIT self->errorOccurred(*failure);
            if (self)
                self->actionFailed(action);
        }
    }
    if (!self)
        co_return;
    self->m_running = false;
    Q_EMIT self->idle();
}

void SatelliteModule::pinIfKept()
{
    if (m_dockPinner && suitePreferences().keepsInDock(id()))
        m_dockPinner->pin(m_descriptor);
}

QCoro::Task<std::optional<SuiteError>> SatelliteModule::perform(QPointer<SatelliteModule> self, SatelliteAction action)
{
    // The module outlives its queue in the agent; a module gone mid-action ends the action quietly.
    const SatelliteDescriptor descriptor = self->m_descriptor;
    const auto installer = self->m_installer;
    const auto handlers = self->m_handlers;
    switch (action) {
    case SatelliteAction::ensureInstalled: {
        auto result = co_await installer->ensureInstalled(descriptor);
        if (!result)
            co_return installError(result.error());
        co_return std::nullopt;
    }
    case SatelliteAction::enable:
    case SatelliteAction::enableAndRegister: {
        auto installed = co_await installer->enable(descriptor);
        if (!installed)
            co_return installError(installed.error());
        if (!self)
            co_return std::nullopt;
        self->pinIfKept();
        if (action == SatelliteAction::enable || !handlers)
            co_return std::nullopt;
        auto registered = co_await handlers->makeDefault(descriptor);
        if (!registered)
            co_return handlerError(registered.error());
        co_return std::nullopt;
    }
    case SatelliteAction::disable: {
        if (self->m_dockPinner)
            self->m_dockPinner->unpin(descriptor);
        auto result = co_await installer->disable(descriptor);
        if (!result)
            co_return installError(result.error());
        co_return std::nullopt;
    }
    case SatelliteAction::registerHandler:
    case SatelliteAction::restoreHandler: {
        if (!handlers)
            co_return std::nullopt;
        auto result = action == SatelliteAction::registerHandler ? co_await handlers->makeDefault(descriptor)
                                                                 : co_await handlers->restorePreviousDefault(descriptor);
        if (!result)
            co_return handlerError(result.error());
        co_return std::nullopt;
    }
    case SatelliteAction::pinDock:
        if (self->m_dockPinner)
            self->m_dockPinner->pin(descriptor);
        co_return std::nullopt;
    case SatelliteAction::unpinDock:
        if (self->m_dockPinner)
            self->m_dockPinner->unpin(descriptor);
        co_return std::nullopt;
    case SatelliteAction::open: {
        auto result = co_await installer->open(descriptor);
        if (!result)
            co_return installError(result.error());
        co_return std::nullopt;
    }
    }
    co_return std::nullopt;
}

}  // namespace qv::satellites

#include "moc_SatelliteModule.cpp"
