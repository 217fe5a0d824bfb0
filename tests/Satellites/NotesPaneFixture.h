#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QDir>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include "Common/LogCapture.h"
#include "Common/PrivateFolders.h"
#include "NotesCore/DraftRecord.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/FileDraftStorage.h"
#include "NotesCore/NotesSettings.h"
#include "SatelliteModuleFixture.h"
#include "Satellites/NotesModule.h"
#include "Satellites/NotesPane.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites::test {

/// Time moved by hand for the drafts folder's watch: scheduled actions run in time order as it passes them.
class ManualWatchTime {
public:
    double now = 0.0;  // from zero, so that the 0.3 s window adds up exactly
    std::vector<double> delays;

    explorer::Coalescer::Now clock()
    {
        return [this] { return now; };
    }
    explorer::Coalescer::Schedule scheduler()
    {
        return [this](double delay, std::function<void()> action) {
            delays.push_back(delay);
            m_queue.push_back({now + delay, std::move(action)});
        };
    }
    std::size_t pending() const { return m_queue.size(); }
    void advance(double by)
    {
        const double target = now + by;
        while (true) {
            auto next = std::min_element(m_queue.begin(), m_queue.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
            if (next == m_queue.end() || next->first > target)
                break;
            now = std::max(now, next->first);
            auto action = std::move(next->second);
            m_queue.erase(next);
            action();
        }
        now = target;
    }

private:
    std::vector<std::pair<double, std::function<void()>>> m_queue;
};

/// The editor's drafts folder seen through a counting window: each listing is counted, and the removal of one
/// chosen draft can be made to fail as a storage would.
class CountingDraftStorage final : public notes::DraftStorage {
public:
    explicit CountingDraftStorage(const QString& directory) : m_files(directory) {}

    int listings = 0;
    std::optional<QUuid> refusedRemoval;

    Expected<void, SuiteError> write(const notes::DraftRecord& record) override { return m_files.write(record); }
    Expected<void, SuiteError> remove(const QUuid& id) override
    {
        if (refusedRemoval == id)
            return Unexpected(SuiteError{QStringLiteral("notes.drafts"), 13, QStringLiteral("removal refused")});
        return m_files.remove(id);
    }
    Expected<QList<notes::DraftRecord>, SuiteError> all() override
    {
        ++listings;
        return m_files.all();
    }
    void drain() override { m_files.drain(); }
    ErrorHandler onWriteError() const override { return m_files.onWriteError(); }
    void setOnWriteError(ErrorHandler handler) override { m_files.setOnWriteError(std::move(handler)); }

private:
    notes::FileDraftStorage m_files;
};

/// A text-editor module over the in-memory suite domain, its drafts folder `$XDG_DATA_HOME/Quorvelle/Notes` in a
/// private data folder, its folder watch on hand-moved time.
class NotesPaneFixture : public SatelliteModuleFixture {
protected:
    void SetUp() override
    {
        // The drafts folder is found through the platform's standard paths, as in the agent.
        QStandardPaths::setTestModeEnabled(false);
        ASSERT_EQ(notes::FileDraftStorage::defaultDirectory(), draftsFolder());
    }
    void TearDown() override
    {
        pane.reset();
        module.reset();
        QStandardPaths::setTestModeEnabled(true);
        // The offscreen screen only says that it cannot pass size hints on; anything else is a fault.
        for (const QString& message : capture->messages())
            EXPECT_TRUE(message.contains(QStringLiteral("propagateSizeHints"))) << message.toStdString();
    }

    QString draftsFolder() const { return folders.data() + QStringLiteral("/Quorvelle/Notes"); }

    NotesModule& makeModule(QStringList installedFonts = {QStringLiteral("DejaVu Sans Mono")})
    {
        NotesModule::Services services;
        services.fonts = [installedFonts](const QString&) { return installedFonts; };
        services.openFolder = [this](const QUrl& folder) {
            opened.append(folder);
            return opensFolders;
        };
        services.makeDraftStore = [this] {
            auto made = std::make_shared<CountingDraftStorage>(draftsFolder());
            storage = made;
            return std::make_unique<notes::DraftStore>(made, 30, true);
        };
        services.draftsWatchClock = time.clock();
        services.draftsWatchSchedule = time.scheduler();
        module = std::make_unique<NotesModule>(installer, registrar, *store, std::move(services));
        QObject::connect(&module->paneModel(), &NotesPaneModel::retainedDraftsLoaded, &module->paneModel(),
                         [this] { ++loads; });
        return *module;
    }

    NotesPane& makePane()
    {
        pane = std::make_unique<NotesPane>(module->paneModel(), ModulePaneContext{});
        pane->resize(520, 900);
        return *pane;
    }

    void storeSettings(const QJsonObject& json)
    {
        memory->writeFromElsewhere(QJsonDocument(json).toJson(QJsonDocument::Compact), notes::NotesSettings::key());
        drain();
    }
    notes::NotesSettings storedSettings() const
    {
        return notes::NotesSettings::fromJson(
                   QJsonDocument::fromJson(memory->data(notes::NotesSettings::key()).value_or(QByteArray())).object())
            .value_or(notes::NotesSettings{});
    }

    /// Writes drafts as the editor does, through its own storage on the folder.
    static void writeDrafts(const QString& folder, const QList<notes::DraftRecord>& records)
    {
        notes::FileDraftStorage editor(folder);
        for (const auto& record : records)
            ASSERT_TRUE(editor.write(record));
        editor.drain();
        ASSERT_FALSE(editor.lastWriteError());
    }

    /// Waits until the kept drafts have been loaded `count` times in all.
    bool waitLoads(int count)
    {
        return QTest::qWaitFor([&] { return loads >= count; }, 10000) && loads == count;
    }

    template <class W = QWidget>
    W* find(const QString& name) const
    {
        return pane->findChild<W*>(name);
    }

    std::unique_ptr<qv::test::LogCapture> capture = std::make_unique<qv::test::LogCapture>();
    qv::test::PrivateFolders folders;
    ManualWatchTime time;
    QList<QUrl> opened;
    bool opensFolders = true;
    int loads = 0;
    std::shared_ptr<CountingDraftStorage> storage;
    std::unique_ptr<NotesModule> module;
    std::unique_ptr<NotesPane> pane;
};

}  // namespace qv::satellites::test
