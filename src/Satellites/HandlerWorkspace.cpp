#include "Satellites/HandlerWorkspace.h"

#include <memory>
#include <mutex>

#include <QCoro/QCoroFuture>

#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/System/DefaultApplicationWriter.h"

namespace qv::satellites {

namespace {

using platform::ApplicationLibrary;

// One library per workspace: its index is read again only when a folder changed. The text editor's and the
// paint program's registrars may look up at the same time.
struct SharedLibrary {
    explicit SharedLibrary(ApplicationLibrary::Folders folders) : library(std::move(folders)) {}
    std::mutex mutex;
    ApplicationLibrary library;
};

QCoro::Task<std::optional<QString>> lookUp(std::shared_ptr<SharedLibrary> shared, QString mimeType,
                                           ApplicationLibrary::DefaultLookup lookup)
{
    auto job = runIo([shared, mimeType, lookup](std::stop_token) -> std::optional<QString> {
        const std::lock_guard lock(shared->mutex);
        shared->library.refresh();
        const auto entry = shared->library.defaultFor(mimeType, lookup);
        if (!entry)
            return std::nullopt;
        return entry->id + QLatin1String(".desktop");
    });
    co_return co_await job.future();
}

QCoro::Task<bool> isInstalled(std::shared_ptr<SharedLibrary> shared, QString desktopId)
{
    auto job = runIo([shared, desktopId](std::stop_token) {
        const std::lock_guard lock(shared->mutex);
        shared->library.refresh();
        const auto entry = shared->library.entry(desktopId);
        return entry && ApplicationLibrary::isStartable(*entry);
    });
    co_return co_await job.future();
}

QCoro::Task<Expected<void, SuiteError>> write(QString userList, QString desktopId, QString mimeType)
{
    auto job = runIo([userList, desktopId, mimeType](std::stop_token) {
        return DefaultApplicationWriter::setDefault(mimeType, desktopId, userList);
    });
    co_return co_await job.future();
}

}  // namespace

HandlerWorkspace HandlerWorkspace::xdg(ApplicationLibrary::Folders folders, QString userList)
{
    auto shared = std::make_shared<SharedLibrary>(std::move(folders));
    HandlerWorkspace workspace;
    // The closures only start coroutines that own their arguments: a coroutine lambda's captures would die with
    // the closure while it is suspended.
    workspace.currentHandler = [shared](QString mimeType) {
        return lookUp(shared, std::move(mimeType), ApplicationLibrary::DefaultLookup{});
    };
    workspace.systemDefault = [shared](QString mimeType, QStringList leavingOut) {
        return lookUp(shared, std::move(mimeType), ApplicationLibrary::DefaultLookup{true, std::move(leavingOut)});
    };
    workspace.assign = [userList](QString desktopId, QString mimeType) {
        return write(userList, std::move(desktopId), std::move(mimeType));
    };
    workspace.fileExists = [shared](QString desktopId) { return isInstalled(shared, std::move(desktopId)); };
    return workspace;
}

HandlerWorkspace HandlerWorkspace::xdg()
{
    return xdg(ApplicationLibrary::standardFolders(), DefaultApplicationWriter::userList());
}

}  // namespace qv::satellites
