#pragma once

#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/MountChanges.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/RecentsStore.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCoreUI/WindowFrames.h"

namespace qv::explorerapp::test {

using qv::test::LogCapture;
using qv::test::waitUntil;

/// Records the windows a controller asks the application for.
struct RecordingFactory final : ExplorerWindowFactory {
    struct Call {
        QString folder;
        TabbedWindow* tabbedWith = nullptr;
    };
    QList<Call> calls;
    ExplorerWindowController* openWindow(const QString& folder, TabbedWindow* tabbedWith, bool,
                                         std::optional<QRect>) override
    {
        calls.append({folder, tabbedWith});
        return nullptr;
    }
};

/// Explorer windows over a temporary folder on disk, with scripted dialogs, in-process preferences and the
/// opened files recorded instead of started. The windows follow a mount table of the bench's own, fed only by the
/// test: the machine's, which other programs change at any moment, would read the drives and the tree again under
/// a test's feet.
struct ExplorerWindowBench {
    QTemporaryDir root;
    std::shared_ptr<explorer::DiskFileSystem> fs = std::make_shared<explorer::DiskFileSystem>();
    std::shared_ptr<InProcessPreferences> preferences = std::make_shared<InProcessPreferences>();
    std::shared_ptr<RecordingExplorerDialogs> dialogs = std::make_shared<RecordingExplorerDialogs>();
    std::unique_ptr<explorer::RecentsStore> recents = std::make_unique<explorer::RecentsStore>(preferences);
    QStringList openedFiles;
    /// Whether a file asked for opens; a refusal is one no program opened.
    bool opens = true;
    std::optional<QByteArray> split;
    RecordingFactory factory;
    MountChanges mounts;

    ExplorerWindowBench() { WindowFrames::setStore(std::make_shared<InMemoryStore>()); }
    // The windows' reads on the I/O pool end before their folder goes.
    ~ExplorerWindowBench() { ioThreadPool().waitForDone(); }

    QString path(const QString& relative) const { return root.path() + u'/' + relative; }
    QString folder(const QString& relative) const
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    QString file(const QString& relative) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path(relative);
    }

    ExplorerWindowController::Services services()
    {
        ExplorerWindowController::Services services;
        services.fs = fs;
        services.preferences = preferences;
        services.recents = recents.get();
        services.dialogs = dialogs;
        services.openFile = [this](const QString& path) {
            if (!opens)
                return false;
            openedFiles.append(path);
            return true;
        };
        services.machineName = QStringLiteral("Box");
        services.trashURL = path(QStringLiteral("Trash/files"));
        services.home = root.path();
        services.loadSplit = [this] { return split; };
        services.saveSplit = [this](const QByteArray& state) { split = state; };
        services.mounts = &mounts;
        return services;
    }

    std::unique_ptr<ExplorerWindowController> make(const QString& start,
                                                   ExplorerWindowMode mode = ExplorerWindowMode::browse,
                                                   explorer::ExplorerSettings settings = {}, bool wantsTab = false)
    {
        auto controller = std::make_unique<ExplorerWindowController>(services(), start, settings, wantsTab, mode);
        controller->setFactory(&factory);
        return controller;
    }
};

}  // namespace qv::explorerapp::test
