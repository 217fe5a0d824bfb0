#pragma once

#include <concepts>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QStringList>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCore/Satellites/SatelliteDockPresence.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/InstanceHandOver.h"
#include "QuorvelleCoreUI/QuietLaunch.h"

namespace qv {

/// What a document application does first, before any thread exists and before making its `QApplication`: the
/// termination signals held for the main loop, the suite's language read from the program's own domain, a refusal
/// on a system it cannot run on, the process's bundle identifier.
void prepareDocumentApplication(const QString& identifier, int& argc, char** argv);

/// Names the program and its desktop file, and keeps it running with no window open.
void nameDocumentApplication(const QString& name, const QString& identifier);

/// The part of a document application's entry that follows making the `QApplication`, the same for every such
/// program: the paths handed over on the command line, the bus name (a second launch forwards them and leaves),
/// Dock presence, a quiet background launch, the delegate wired to the bus and to the last window, then the event
/// loop. `current` points at the delegate while the loop runs. A delegate with `handleQuitRequest(QuitReply)`
/// answers `Quit()` itself; any other has it answered at once and decides through `terminate()`. A delegate with a
/// static `withoutOwnOptions(QStringList)` takes its own options (and their values) out of the arguments before they
/// are read as documents; `applicationDidFinishLaunching` still receives every argument. A delegate with a static
/// `launchesWith(QStringList)` is given the document paths as soon as this process is known to be the one that
/// opens them (before anything else is made), to start work on them early. `commandLine` is the
/// arguments after the program's name, decoded as file names are (`FileNameCodec::arguments`). A delegate whose
/// `defaultEnvironment` takes the document paths is given them. A delegate with a `terminationStarted()` signal (and
/// `terminationReplied(bool proceeds)`) has documents handed over during its end refused, for their launch to open. A
/// delegate with `takeHandedOver(QStringList)` is given handed-over documents before the call is answered, and opens
/// them itself a turn later. Documents handed over once the name is taken but before the delegate exists are kept
/// and given to it after the command line's.
template <class Delegate>
int runDocumentApplication(QApplication& application, const QStringList& commandLine, const QString& identifier,
                           const QString& moduleID, const std::function<void()>& reportNoBusName,
                           QPointer<Delegate>& current)
{
    // The About box names the bundle's version, the suite's.
    QApplication::setApplicationVersion(BundleVersion::current().version);
    const QStringList& arguments = commandLine;
    QStringList documentArguments = arguments;
    if constexpr (requires(const QStringList& given) {
                      {
                          Delegate::withoutOwnOptions(given)
                          } -> std::convertible_to<QStringList>;
                  })
        documentArguments = Delegate::withoutOwnOptions(arguments);
    const QStringList paths = InstanceHandOver::documentPaths(documentArguments, FileNameCodec::workingDirectory());

    ApplicationIdentity identity(identifier);
    switch (InstanceHandOver::claimOrHandOver(identity, paths)) {
    case InstanceHandOver::Launch::claimed:
        break;
    case InstanceHandOver::Launch::withoutName:
        // Without the bus the program still works; it is only not found by a second launch or the agent.
        reportNoBusName();
        break;
    case InstanceHandOver::Launch::handedOver:
        return 0;
    case InstanceHandOver::Launch::failed:
    case InstanceHandOver::Launch::interrupted:
        return 1;
    }
    // From here a second launch may hand documents over, and anything below that turns the event loop delivers
    // them: they wait for the delegate rather than go to no one.
    QStringList handedOverEarly;
    const QMetaObject::Connection early = QObject::connect(
        &identity, &ApplicationIdentity::openRequested, &identity,
        [&](const QStringList& requested) { handedOverEarly += requested; }, Qt::DirectConnection);
    if constexpr (requires(const QStringList& given) { Delegate::launchesWith(given); })
        Delegate::launchesWith(paths);

    const RerurPreferences rerur = RerurPreferences::stored(KeyValueStore::rerur());
    SatelliteDockPresence::apply(rerur.keepsInDock(moduleID), application);

    QuietLaunchFilter quietLaunch;
    if (!QuietLaunchFilter::launchActivates())
        application.installEventFilter(&quietLaunch);

    const auto environment = [&] {
        if constexpr (requires { Delegate::defaultEnvironment(paths); })
            return Delegate::defaultEnvironment(paths);
        else
            return Delegate::defaultEnvironment();
    };
    Delegate delegate(environment());
    current = &delegate;
    QObject::connect(&delegate, &Delegate::launchFinished, &application,
                     [&] { application.removeEventFilter(&quietLaunch); });
    // Queued: the bus call is answered before the documents open, so that a question opening them asks (a large
    // file, a read failure) leaves the second launch that handed them over free to end instead of waiting on it.
    if constexpr (requires(Delegate & owner, const QStringList& given) { owner.takeHandedOver(given); }) {
        // Taken before the call is answered, so that a quit right after the answer still finds them.
        QObject::connect(
            &identity, &ApplicationIdentity::openRequested, &delegate,
            [&](const QStringList& requested) { delegate.takeHandedOver(requested); }, Qt::DirectConnection);
    } else {
        QObject::connect(
            &identity, &ApplicationIdentity::openRequested, &delegate,
            [&](const QStringList& requested) { delegate.open(requested); }, Qt::QueuedConnection);
    }
    QObject::disconnect(early);
    QObject::connect(&identity, &ApplicationIdentity::activateRequested, &delegate, [&] { delegate.handleReopen(); });
    if constexpr (requires(Delegate & owner, QuitReply reply) { owner.handleQuitRequest(reply); }) {
        // This program answers Quit() itself, possibly once a question was answered.
        identity.takeQuitReplies();
        QObject::connect(&identity, &ApplicationIdentity::quitReplyRequested, &delegate,
                         [&](QuitReply reply) { delegate.handleQuitRequest(std::move(reply)); });
    } else {
        QObject::connect(&identity, &ApplicationIdentity::quitRequested, &delegate, [&] { delegate.terminate(); });
    }
    if constexpr (requires { &Delegate::terminationStarted; }) {
        // Documents handed over while this program ends would never open: a second launch is refused and opens them
        // itself once the name is free; a cancelled end takes them again.
        QObject::connect(&delegate, &Delegate::terminationStarted, &identity, [&] { identity.setEnding(true); });
        QObject::connect(&delegate, &Delegate::terminationReplied, &identity, [&](bool proceeds) {
            if (!proceeds)
                identity.setEnding(false);
        });
    }
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &delegate, [&] {
        if (delegate.shouldTerminateAfterLastWindowClosed())
            delegate.terminate();
    });

    delegate.open(paths);
    if (!handedOverEarly.isEmpty()) {
        if constexpr (requires(Delegate & owner, const QStringList& given) { owner.takeHandedOver(given); })
            delegate.takeHandedOver(handedOverEarly);
        else
            delegate.open(handedOverEarly);
    }
    delegate.applicationDidFinishLaunching(arguments);
    const int status = QApplication::exec();
    current = nullptr;
    return status;
}

}  // namespace qv
