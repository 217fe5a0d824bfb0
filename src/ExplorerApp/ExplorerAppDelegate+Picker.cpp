// The agent's requests to pick a folder: heard on the signed channel or read from the launch arguments, held until
// the application is ready, and shown in the one picker window.
#include <QLoggingCategory>

#include "ExplorerApp/ExplorerAppDelegate.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCoreUI/QuietLaunch.h"

namespace qv::explorerapp {

namespace {

Q_LOGGING_CATEGORY(lcPickFolder, "app.quorvelle.explorer.pickFolder")

}  // namespace

using explorer::PickFolderRequest;

QStringList ExplorerAppDelegate::withoutOwnOptions(const QStringList& arguments)
{
    const QString option = QString::fromLatin1(PickFolderRequest::launchOption);
    QStringList kept;
    kept.reserve(arguments.size());
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--")) {
            // After the end of the options everything is a document, even a name that looks like the option.
            kept.append(arguments.mid(i));
            break;
        }
        if (arguments[i] == option) {
            ++i;  // its value goes with it
            continue;
        }
        kept.append(arguments[i]);
    }
    return kept;
}

void ExplorerAppDelegate::listenForPickFolderRequests()
{
    if (!m_environment.pickChannel)
        return;
    // Only payloads that are signed, fresh and not replayed reach the handler; there is no unsigned way in.
    m_pickRequests = m_environment.pickChannel->observe(
        QString::fromLatin1(PickFolderRequest::notificationName), this, [this](const QJsonObject& payload) {
            // A payload that names no target is dropped without a word.
            if (const std::optional<PickFolderRequest::Target> target = PickFolderRequest::target(payload))
                pickRequestArrived(*target);
        });
}

void ExplorerAppDelegate::takeLaunchPick(const QStringList& arguments)
{
    m_pendingPick = PickFolderRequest::target(arguments);
    if (m_pendingPick)
        qCInfo(lcPickFolder).noquote() << QStringLiteral("pedido por argumento de lançamento: %1")
                                              .arg(PickFolderRequest::rawValue(*m_pendingPick));
}

void ExplorerAppDelegate::pickRequestArrived(PickFolderRequest::Target target)
{
    qCInfo(lcPickFolder).noquote() << QStringLiteral("pedido por notificação: %1, pronto=%2")
                                          .arg(PickFolderRequest::rawValue(target),
                                               m_isReady ? QStringLiteral("true") : QStringLiteral("false"));
    Q_EMIT pickFolderRequested(target);
    if (m_isReady)
        openFolderPicker(target);
    else
        m_pendingPick = target;
}

ExplorerWindowController* ExplorerAppDelegate::openFolderPicker(PickFolderRequest::Target target)
{
    const bool activates = !m_launching || QuietLaunchFilter::launchActivates();
    for (ExplorerWindowController* controller : windowControllers()) {
        if (controller->mode() != ExplorerWindowMode::pickFolder)
            continue;
        // One picker at a time: it keeps its folder and its target, and only comes forward.
        qCInfo(lcPickFolder).noquote() << QStringLiteral("seletor já aberto para %1: trazido para a frente")
                                              .arg(PickFolderRequest::rawValue(target));
        controller->showWindow(activates);
        return controller;
    }
    qCInfo(lcPickFolder).noquote() << QStringLiteral("seletor aberto para %1").arg(PickFolderRequest::rawValue(target));
    ExplorerWindowController* controller = makeController(startFolder(), false, ExplorerWindowMode::pickFolder);
    controller->showWindow(activates);
    controller->focusList();
    return controller;
}

}  // namespace qv::explorerapp
