#include "Satellites/WorkspaceHandlerRegistrar.h"

#include <QCoro/QCoroFuture>
#include <QMimeDatabase>

#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Satellites/SatelliteDesktopEntry.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qv::satellites {

// Shared with the running calls, so that a call outlives nothing it reads.
struct WorkspaceHandlerRegistrar::State {
    std::shared_ptr<SettingsStore> settings;
    HandlerWorkspace workspace;
    SatelliteLocations locations;
};

namespace {

using Kind = DefaultHandlerError::Kind;

Unexpected<DefaultHandlerError> failure(Kind kind, const QString& payload)
{
    return Unexpected(DefaultHandlerError{kind, payload});
}

bool isKnownType(const QString& mimeType)
{
    return QMimeDatabase().mimeTypeForName(mimeType).isValid();
}

}  // namespace

WorkspaceHandlerRegistrar::WorkspaceHandlerRegistrar()
    : WorkspaceHandlerRegistrar(RerurSettings::settingsStore(), HandlerWorkspace::xdg(), SatelliteLocations::standard())
{
}

WorkspaceHandlerRegistrar::WorkspaceHandlerRegistrar(std::shared_ptr<SettingsStore> settings,
                                                     HandlerWorkspace workspace, SatelliteLocations locations)
    : m_state(std::make_shared<const State>(State{std::move(settings), std::move(workspace), std::move(locations)}))
{
}

WorkspaceHandlerRegistrar::~WorkspaceHandlerRegistrar() = default;

bool WorkspaceHandlerRegistrar::isSatellite(const QString& desktopId, const SatelliteDescriptor& descriptor)
{
    const auto form = [](const QString& id) {
        return platform::ApplicationLibrary::normalizedId(id).normalized(QString::NormalizationForm_C);
    };
    return form(desktopId) == form(SatelliteDesktopEntry::fileName(descriptor));
}

WorkspaceHandlerRegistrar::PreviousHandlers WorkspaceHandlerRegistrar::previousHandlers(const SettingsStore& settings)
{
    return settings.load(previousHandlersKey, PreviousHandlers{});
}

QCoro::Task<DefaultHandlerRegistering::Result> WorkspaceHandlerRegistrar::makeDefault(SatelliteDescriptor descriptor)
{
    return makeDefault(m_state, std::move(descriptor));
}

QCoro::Task<DefaultHandlerRegistering::Result>
WorkspaceHandlerRegistrar::restorePreviousDefault(SatelliteDescriptor descriptor)
{
    return restore(m_state, std::move(descriptor));
}

QCoro::Task<DefaultHandlerRegistering::Result>
WorkspaceHandlerRegistrar::makeDefault(std::shared_ptr<const State> state, SatelliteDescriptor descriptor)
{
    const QString application = SatelliteDesktopEntry::fileName(descriptor);
    // Finding the installed copy may verify a bundle's digests.
    auto copyJob = runIo([descriptor, locations = state->locations](std::stop_token) {
        return SatelliteInstaller::installedCopy(descriptor, locations).has_value();
    });
    const bool hasCopy = co_await copyJob.future();
    // A copy without its entry would become a default no desktop can start.
    if (!hasCopy || !co_await state->workspace.fileExists(application))
        co_return failure(Kind::notInstalled, descriptor.embeddedName);

    for (const QString& type : descriptor.defaultHandlerTypes) {
        if (!isKnownType(type))
            co_return failure(Kind::unknownContentType, type);
        std::optional<QString> previous = co_await state->workspace.currentHandler(type);
        if (previous && isSatellite(*previous, descriptor))
            previous.reset();
        const auto assigned = co_await state->workspace.assign(application, type);
        if (!assigned)
            co_return failure(Kind::refused, descriptor.embeddedName);
        if (!previous)
            continue;
        PreviousHandlers handlers = previousHandlers(*state->settings);
        handlers[type] = *previous;
        // The type is the satellite's now, but what to give it back to is lost: no success.
        if (!state->settings->save(handlers, previousHandlersKey))
            co_return failure(Kind::refused, descriptor.embeddedName);
    }
    co_return Result{};
}

QCoro::Task<DefaultHandlerRegistering::Result> WorkspaceHandlerRegistrar::restore(std::shared_ptr<const State> state,
                                                                                  SatelliteDescriptor descriptor)
{
    // Declared here: g++ 12 cannot hold a braced list inside a co_await expression.
    const QStringList satellite{SatelliteDesktopEntry::fileName(descriptor)};
    for (const QString& type : descriptor.defaultHandlerTypes) {
        if (!isKnownType(type))
            co_return failure(Kind::unknownContentType, type);

        // An application the user chose after the satellite took the type stays: the remembered one is stale.
        const auto current = co_await state->workspace.currentHandler(type);
        if (current && !isSatellite(*current, descriptor)) {
            PreviousHandlers handlers = previousHandlers(*state->settings);
            handlers.erase(type);
            if (!state->settings->save(handlers, previousHandlersKey))
                co_return failure(Kind::refused, descriptor.embeddedName);
            continue;
        }

        std::optional<QString> target;
        const PreviousHandlers remembered = previousHandlers(*state->settings);
        if (const auto it = remembered.find(type); it != remembered.end()) {
            if (!isSatellite(it->second, descriptor) && co_await state->workspace.fileExists(it->second))
                target = it->second;
        }
        if (!target) {
            if (descriptor.fallbackHandler) {
                if (co_await state->workspace.fileExists(*descriptor.fallbackHandler))
                    target = descriptor.fallbackHandler;
                else
                    co_return failure(Kind::notInstalled,
                                      platform::ApplicationLibrary::normalizedId(*descriptor.fallbackHandler));
            } else {
                target = co_await state->workspace.systemDefault(type, satellite);
                if (!target)
                    co_return failure(Kind::notInstalled, type);
            }
        }

        const auto assigned = co_await state->workspace.assign(*target, type);
        if (!assigned)
            co_return failure(Kind::refused, descriptor.embeddedName);
        PreviousHandlers handlers = previousHandlers(*state->settings);
        handlers.erase(type);
        if (!state->settings->save(handlers, previousHandlersKey))
            co_return failure(Kind::refused, descriptor.embeddedName);
    }
    co_return Result{};
}

}  // namespace qv::satellites
