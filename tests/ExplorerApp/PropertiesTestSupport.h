#pragma once

// The properties window's tests: a file-system double whose entries can carry what the in-memory file system does
// not model (a missing size, a content type, dates, tags), and the controller's services over it.

#include <QHash>
#include <QThread>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "ExplorerApp/PropertiesWindowController.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/FakeFileSystem.h"

namespace qv::explorerapp::test {

/// The in-memory file system, with entries patched as a test asks.
class PatchedFileSystem final : public explorer::FileSystemService {
public:
    explorer::FakeFileSystem fake;
    QHash<QString, std::function<void(explorer::FileEntry&)>> patches;

    using ReadFailure = explorer::ReadFailure;
    using ChangeFailure = explorer::ChangeFailure;
    using FileEntry = explorer::FileEntry;

    Expected<QList<FileEntry>, ReadFailure> contents(const QString& folder, std::stop_token stop) const override
    {
        return fake.contents(folder, stop);
    }
    Expected<FileEntry, ReadFailure> entry(const QString& path, std::stop_token stop) const override
    {
        auto entry = fake.entry(path, stop);
        if (entry && patches.contains(path))
            patches.value(path)(*entry);
        return entry;
    }
    QList<FileEntry> volumes(std::stop_token stop) const override { return fake.volumes(stop); }
    QList<FileEntry> homeDirectories(std::stop_token stop) const override { return fake.homeDirectories(stop); }
    std::optional<qint64> freeSpace(const QString& path, std::stop_token stop) const override
    {
        return fake.freeSpace(path, stop);
    }
    std::optional<QString> volumeIdentifier(const QString& path, std::stop_token stop) const override
    {
        return fake.volumeIdentifier(path, stop);
    }
    Expected<void, ChangeFailure> copyItem(const QString& s, const QString& d, std::stop_token stop) const override
    {
        return fake.copyItem(s, d, stop);
    }
    Expected<void, ChangeFailure> moveItem(const QString& s, const QString& d, std::stop_token stop) const override
    {
        return fake.moveItem(s, d, stop);
    }
    Expected<void, explorer::OperationError> removeItem(const QString& p, std::stop_token stop) const override
    {
        return fake.removeItem(p, stop);
    }
    Expected<QString, ChangeFailure> trashItem(const QString& p, std::stop_token stop) const override
    {
        return fake.trashItem(p, stop);
    }
    Expected<void, ChangeFailure> createDirectory(const QString& p, std::stop_token stop) const override
    {
        return fake.createDirectory(p, stop);
    }
    Expected<void, ChangeFailure> createFile(const QString& p, std::stop_token stop) const override
    {
        return fake.createFile(p, stop);
    }
    Expected<void, ChangeFailure> write(const QByteArray& b, const QString& p, std::stop_token stop) const override
    {
        return fake.write(b, p, stop);
    }
    Expected<explorer::FileAttributes, ChangeFailure> attributes(const QString& p, std::stop_token stop) const override
    {
        return fake.attributes(p, stop);
    }
    bool verify(const QString& s, const QString& d, std::stop_token stop) const override
    {
        return fake.verify(s, d, stop);
    }
};

/// For one test: the offscreen platform's lines that it cannot do what only a window system does (pass size hints
/// on, raise a window, grab the keyboard for a popup) are expected; any other warning still fails the test.
class OffscreenLogs final {
public:
    ~OffscreenLogs()
    {
        for (const QString& message : m_capture.messages())
            EXPECT_TRUE(message.startsWith(QStringLiteral("This plugin does not support"))) << message.toStdString();
    }

private:
    qv::test::LogCapture m_capture;
};

/// Services that never reach the system's application library, with the alerts recorded.
inline PropertiesWindowController::Services propertiesServices(std::shared_ptr<const explorer::FileSystemService> fs,
                                                               std::shared_ptr<RecordingExplorerDialogs> dialogs = {})
{
    PropertiesWindowController::Services services;
    services.fs = std::move(fs);
    services.dialogs = dialogs ? std::move(dialogs) : std::make_shared<RecordingExplorerDialogs>();
    services.defaultApplication = [](const QString&) { return std::pair<QString, bool>{QString(), true}; };
    return services;
}

/// A hook for the file system's `entry` that fails the test when it runs on the window's thread.
inline std::function<void()> failOnGuiThread()
{
    return [] {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ADD_FAILURE() << "the file system was read on the window's thread";
    };
}

}  // namespace qv::explorerapp::test
