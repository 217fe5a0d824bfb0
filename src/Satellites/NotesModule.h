#pragma once

#include <functional>
#include <memory>

#include <QFuture>
#include <QUrl>
#include <QUuid>

#include "ExplorerCore/Coalescer.h"
#include "NotesCore/NotesSettings.h"
#include "NotesCore/RetainedDraft.h"
#include "Satellites/SatelliteModule.h"

namespace qv::notes {
class DraftStore;
}

namespace qv::satellites {

class NotesPaneModel;
class RetainedDraftsWatch;

/// The text editor as a module: switching it on installs it and makes it the default for plain text. It owns
/// "notes.settings" for the agent's pane and reaches the editor's kept drafts.
class NotesModule final : public SatelliteModule {
    Q_OBJECT
public:
    /// The installed fixed-pitch fonts with the given one among them, sorted (`MonospacedFonts::installed`).
    using FontLister = std::function<QStringList(const QString& current)>;
    /// Opens a folder with the desktop's file manager; true when it was handed over.
    using FolderOpener = std::function<bool(const QUrl& folder)>;
    /// Makes the draft store over the drafts folder; the production one is the editor's own file storage.
    using DraftStoreMaker = std::function<std::unique_ptr<notes::DraftStore>()>;

    struct Services {
        FontLister fonts;
        FolderOpener openFolder;
        DraftStoreMaker makeDraftStore;
        /// The drafts folder; `FileDraftStorage::defaultDirectory()` when empty.
        QString draftsDirectory;
        /// The clock and timer of the drafts folder's watch; the steady clock and a main-thread timer when empty.
        explorer::Coalescer::Now draftsWatchClock;
        explorer::Coalescer::Schedule draftsWatchSchedule;
    };

    NotesModule(std::shared_ptr<SatelliteInstalling> installer, std::shared_ptr<DefaultHandlerRegistering> handlers,
                SettingsStore& settings, Services services, QObject* parent = nullptr);
    ~NotesModule() override;

    static const SatelliteDescriptor& descriptor() { return SatelliteDescriptor::notes(); }
    /// Production services: the system's fonts, xdg-open through `DesktopOpener`, the editor's drafts folder.
    static Services systemServices();

    QString id() const override { return QStringLiteral("notes"); }
    QString symbolName() const override { return QStringLiteral("note.text"); }

    /// The stored record with `fontSize` and `orphanRetentionDays` clamped.
    notes::NotesSettings currentSettings() const;
    /// Made on first request, then kept.
    NotesPaneModel& paneModel();
    /// The pane model when it was made.
    NotesPaneModel* existingPaneModel() const { return m_pane.get(); }
    /// Clamps and stores the record and refreshes an existing pane model. False when the store refused it.
    [[nodiscard]] bool persist(const notes::NotesSettings& settings);

    QString draftsDirectory() const;
    QList<notes::RetainedDraft> retainedDrafts();
    /// The same list read on the I/O pool, after the discards asked before have run and their failures have been
    /// reported: a reader of its own on the drafts folder, so that large drafts never hold up the main thread.
    QFuture<QList<notes::RetainedDraft>> readRetainedDrafts();
    void forgetDraft(const QUuid& id);
    /// Opens the drafts folder when it exists; never creates it.
    bool openDraftsDirectory();
    notes::DraftStore& draftStore();
    /// A watch on the drafts folder, made first, calling `reload` 0.3 s after a change; none when the folder
    /// cannot be watched.
    std::unique_ptr<RetainedDraftsWatch> watchDrafts(std::function<void()> reload) const;

    void makeDefaultForPlainText() { schedule(SatelliteAction::registerHandler); }
    void resignDefaultForPlainText() { schedule(SatelliteAction::restoreHandler); }

    static notes::NotesSettings clamped(notes::NotesSettings settings);

    /// The editor's page: a new `NotesPane` over the one pane model.
    bool hasPreferencesPane() const override { return true; }
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;

protected:
    void sharedDomainChanged() override;
    SatelliteAction enableAction() const override { return SatelliteAction::enableAndRegister; }

private:
    Services m_services;
    std::unique_ptr<NotesPaneModel> m_pane;
    std::unique_ptr<notes::DraftStore> m_drafts;
};

}  // namespace qv::satellites
