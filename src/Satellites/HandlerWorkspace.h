#pragma once

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include "Platform/ApplicationLibrary.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::satellites {

/// The desktop's default applications as the registrar reaches them. Applications are desktop-file ids in the
/// form `mimeapps.list` writes ("org.example.Editor.desktop"). Each operation is awaited on the main thread; the
/// production ones read and write on the I/O pool, since the lookups read every installed desktop entry.
struct HandlerWorkspace {
    /// The application that opens the MIME type now; none when no installed application does.
    std::function<QCoro::Task<std::optional<QString>>(QString mimeType)> currentHandler;
    /// What opens the type when the user's own choice for it is set aside; never one of `leavingOut`.
    std::function<QCoro::Task<std::optional<QString>>(QString mimeType, QStringList leavingOut)> systemDefault;
    /// Makes the application the type's default.
    std::function<QCoro::Task<Expected<void, SuiteError>>(QString desktopId, QString mimeType)> assign;
    /// Whether the id names an installed application that can be started.
    std::function<QCoro::Task<bool>(QString desktopId)> fileExists;

    /// Over the XDG folders: `ApplicationLibrary`'s lookups and `DefaultApplicationWriter` into `userList`.
    static HandlerWorkspace xdg(platform::ApplicationLibrary::Folders folders, QString userList);
    /// `xdg` over the standard folders and `$XDG_CONFIG_HOME/mimeapps.list`.
    static HandlerWorkspace xdg();
};

}  // namespace qv::satellites
