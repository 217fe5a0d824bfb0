#include "QuorvelleCore/Bus/PreferencesRequest.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "QuorvelleCore/Bus/SessionTokenSource.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv {

PreferencesRequest::Environment PreferencesRequest::defaultEnvironment()
{
    Environment environment;
    environment.agentPath = SuiteBus::installedAgentPath();
    return environment;
}

void PreferencesRequest::send(const QString& pane, FailureHandler onFailure)
{
    send(pane, defaultEnvironment(), std::move(onFailure));
}

bool PreferencesRequest::post(const QString& pane, const SignedChannel& channel)
{
    return channel.post(notificationName, QJsonObject{{paneKey, pane}});
}

void PreferencesRequest::send(const QString& pane, const Environment& environment, FailureHandler onFailure)
{
    QV_ASSERT_MAIN_THREAD();
    auto fail = [onFailure](const Failure& failure) {
        if (onFailure)
            onFailure(failure);
    };

    if (SuiteBus::isRunning(environment.agentBundleID)) {
        const bool posted = post(pane, environment.channel);
        SuiteBus::activate(environment.agentBundleID);
        if (!posted)
            fail(NotPosted{});
        return;
    }

    const QFileInfo agent(environment.agentPath);
    const auto location = agent.isFile() ? std::optional<QString>(environment.agentPath) : std::nullopt;
    std::optional<QString> launchError;
    if (location) {
        if (auto launched = SuiteBus::launch(*location, {}); !launched)
            launchError = launched.error();
    }
    if (const auto problem = failure(location, launchError)) {
        if (location)
            qCCritical(lcShell).noquote()
                << QStringLiteral("preferências: o agente não pôde ser iniciado (%1)").arg(*launchError);
        fail(*problem);
        return;
    }

    SuiteBus::waitForOwner(environment.agentBundleID, environment.startTimeout, QCoreApplication::instance(),
                           [pane, environment, fail, path = *location](bool started) {
                               if (!started) {
                                   qCCritical(lcShell).noquote()
                                       << QStringLiteral("preferências: o agente %1 não respondeu a tempo").arg(path);
                                   fail(StartTimedOut{path});
                                   return;
                               }
                               // The agent replaced the key before it took its name: read it again now.
                               environment.channel.tokens()->reload(environment.channel.now().steady);
                               if (!post(pane, environment.channel))
                                   fail(NotPosted{});
                           });
}

std::optional<QString> PreferencesRequest::pane(const std::optional<QJsonObject>& payload)
{
    if (!payload)
        return std::nullopt;
    const QJsonValue value = payload->value(paneKey);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

std::optional<PreferencesRequest::Failure> PreferencesRequest::failure(const std::optional<QString>& rerurURL,
                                                                       const std::optional<QString>& launchError)
{
    if (!rerurURL)
        return RerurNotFound{};
    if (launchError)
        return LaunchFailed{*rerurURL};
    return std::nullopt;
}

}  // namespace qv
