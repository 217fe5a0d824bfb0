#pragma once

#include <condition_variable>
#include <map>
#include <mutex>

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include "ExplorerCore/DirectoryWatching.h"
#include "ExplorerCore/FolderTemplateAttributes.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"

namespace qv::explorerapp::test {

/// Template attributes in memory. Reads off the main thread can be held until released, so that a background
/// lookup ends when the test says.
class GatedTemplateAttributes final : public explorer::FolderTemplateAttributes {
public:
    Expected<std::optional<QByteArray>, int> read(const QString& folder) const override
    {
        std::unique_lock lock(m_mutex);
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            ++m_heldReads;
            m_changed.wait(lock, [this] { return !m_holding; });
        }
        if (const auto it = m_values.find(folder); it != m_values.end())
            return std::optional<QByteArray>(it->second);
        return std::optional<QByteArray>();
    }
    [[nodiscard]] Expected<void, int> write(const QString& folder, const QByteArray& bytes) const override
    {
        std::lock_guard lock(m_mutex);
        m_values[folder] = bytes;
        return {};
    }
    [[nodiscard]] Expected<void, int> remove(const QString& folder) const override
    {
        std::lock_guard lock(m_mutex);
        m_values.erase(folder);
        return {};
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_holding = true;
        m_heldReads = 0;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_changed.notify_all();
    }
    int heldReads() const
    {
        std::lock_guard lock(m_mutex);
        return m_heldReads;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable std::map<QString, QByteArray> m_values;
    bool m_holding = false;
    mutable int m_heldReads = 0;
};

/// In-process preferences that count the writes of each key.
class CountingPreferences final : public PreferencesProviding {
public:
    QFuture<std::optional<QByteArray>> data(const QString& key) override { return m_inner.data(key); }
    [[nodiscard]] QFuture<bool> setData(const QByteArray& bytes, const QString& key) override
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_writes[key];
        }
        return m_inner.setData(bytes, key);
    }
    Subscription changes(QObject* context, KeyHandler onKey, std::function<void()> onFinished = {}) override
    {
        return m_inner.changes(context, std::move(onKey), std::move(onFinished));
    }
    int writes(const QString& key) const
    {
        std::lock_guard lock(m_mutex);
        return m_writes.value(key);
    }
    int allWrites() const
    {
        std::lock_guard lock(m_mutex);
        int total = 0;
        for (const int count : m_writes)
            total += count;
        return total;
    }

private:
    InProcessPreferences m_inner;
    mutable std::mutex m_mutex;
    QHash<QString, int> m_writes;
};

/// The delayed actions a window scheduled, run when the test says.
struct ManualSchedule {
    struct Entry {
        std::chrono::nanoseconds delay;
        QPointer<QObject> context;
        std::function<void()> fire;
    };
    std::shared_ptr<QList<Entry>> entries = std::make_shared<QList<Entry>>();

    auto function() const
    {
        return [entries = entries](std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire) {
            entries->append({delay, context, std::move(fire)});
        };
    }
    /// Runs every entry scheduled so far, in order.
    void runAll() const
    {
        const QList<Entry> due = std::exchange(*entries, {});
        for (const Entry& entry : due)
            if (entry.context)
                entry.fire();
    }
};

/// A window bench whose watcher, templates, quiet time and preferences the test holds.
struct StateBench : ExplorerWindowBench {
    std::shared_ptr<CountingPreferences> counting = std::make_shared<CountingPreferences>();
    std::shared_ptr<GatedTemplateAttributes> attributes = std::make_shared<GatedTemplateAttributes>();
    std::shared_ptr<explorer::FolderTemplateStore> templates =
        std::make_shared<explorer::FolderTemplateStore>(attributes, nullptr, [] { return QStringList(); });
    std::shared_ptr<explorer::FakeDirectoryWatcher> watcher = std::make_shared<explorer::FakeDirectoryWatcher>();
    ManualSchedule schedule;
    QStringList volumeTrashes;
    QStringList keyBindings;
    int noticesShown = 0;
    bool noticeAnswer = false;
    int settingsOpened = 0;

    ExplorerWindowController::Services stateServices()
    {
        ExplorerWindowController::Services services = ExplorerWindowBench::services();
        services.preferences = counting;
        services.watcher = watcher;
        services.templates = templates;
        services.schedule = schedule.function();
        services.volumeTrashes = [this] { return volumeTrashes; };
        services.keyBindings = [this](const QString&, const QString& key) -> std::optional<QStringList> {
            if (key == explorer::SpaceSwitchShortcuts::leftKey)
                return keyBindings;
            return QStringList();
        };
        services.showSpaceShortcutNotice = [this](QPointer<QWidget>) -> QCoro::Task<bool> {
            ++noticesShown;
            co_return noticeAnswer;
        };
        services.openKeyboardSettings = [this] { ++settingsOpened; };
        services.ejectLookups = EjectableVolumeCache::Lookups{[](const QString&) { return false; },
                                                              [](const QString&) { return std::nullopt; }};
        return services;
    }

    std::unique_ptr<ExplorerWindowController> makeWindow(const QString& start,
                                                         ExplorerWindowMode mode = ExplorerWindowMode::browse,
                                                         explorer::ExplorerSettings settings = {})
    {
        auto controller = std::make_unique<ExplorerWindowController>(stateServices(), start, settings, false, mode);
        controller->setFactory(&factory);
        return controller;
    }
};

}  // namespace qv::explorerapp::test
