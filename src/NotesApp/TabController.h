#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include "NotesApp/NoteWindowController.h"
#include "NotesCore/DraftRecord.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/FindOptions.h"
#include "NotesCore/NotesSettings.h"
#include "NotesCore/StartupBehavior.h"
#include "NotesCore/TextDocument.h"
#include "NotesCore/TextFileError.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"
#include "QuorvelleCoreUI/FilePromiseReceiving.h"

namespace qv {
class TabbedWindow;
}

namespace qv::notesapp {

class NoteQuestions;

/// The editor's tabs: one per process. It keeps every tab's window controller in on-screen order, makes
/// new tabs (blank, from a file, from a dropped file, from a draft at launch), saves and retires their
/// drafts, polls their autosave and hands shared settings to all of them. Tabs report to it by signals.
/// Main thread only.
class TabController final : public QObject {
    Q_OBJECT
public:
    struct Opened {
        notes::TextDocument document;
    };
    struct Failed {
        QString message;
        /// Why, without the file's name.
        QString reason;
    };
    /// A kept tab whose file could not be read again at launch.
    struct UnopenedFile {
        QString path;
        QString reason;
    };
    /// The result of reading a file for a new tab.
    using ReadOutcome = std::variant<Opened, Failed>;

    /// What the tab controller is made over besides the records; the defaults are the production ones.
    struct Services {
        std::shared_ptr<NoteQuestions> questions;
        WallNow clock = systemWallNow();
        /// The time base of the autosave debounce.
        SteadyNow steadyClock = systemSteadyNow();
        /// The size of a file before it is read; replaceable so that a test need not write 50 MiB.
        std::function<std::optional<qint64>(const QString& path)> byteSizeOf;
        /// Reads and decodes a file for a tab, on a worker.
        std::function<Expected<notes::TextDocument, notes::TextFileFailure>(const QString& path, const QUuid& draftID)>
            readText;
        /// The autosave poll interval.
        std::chrono::milliseconds autosaveInterval{250};
        /// The words of a tab are counted off the main thread after this pause.
        std::chrono::milliseconds wordCountDelay{200};
    };

    TabController(std::shared_ptr<notes::DraftStore> drafts, notes::NotesSettings settings, RerurPreferences suite,
                  notes::FindOptions findOptions, Services services);
    ~TabController() override;

    /// The tabs in on-screen order (as of the last reorder).
    const QList<NoteWindowController*>& controllers() const { return m_controllers; }
    const notes::NotesSettings& settings() const { return m_settings; }
    /// A file being read for a tab.
    bool isOpening(const QString& path) const { return m_opening.contains(path); }
    bool isOpeningAny() const { return !m_opening.isEmpty(); }
    /// The restored tabs' files are being read: the tabs come once they all are.
    bool isRestoring() const { return m_restoring; }
    /// How long a dropped file may take to arrive.
    void setPromiseTimeout(std::chrono::milliseconds timeout) { m_promiseTimeout = timeout; }
    /// Whether the autosave poll runs (between `start` and `stop`).
    bool isPolling() const { return m_timer && m_timer->isActive(); }

    // Opening.
    /// Opens the files as tabs in the order given, one after another next to `near`, whatever order their reads end
    /// in. The first of them that opens (or is open already) becomes the active tab, once the reads before it ended.
    void open(const QStringList& paths, TabbedWindow* near);
    void open(const QString& path, TabbedWindow* near) { open(QStringList{path}, near); }
    void openPromised(const QList<std::shared_ptr<FilePromiseReceiver>>& receivers, TabbedWindow* near);
    /// Receives one dropped file into a fresh temporary folder, reads it as an untitled copy and removes the
    /// folder; `done` runs on the main thread with the outcome (the time-out included).
    void receive(std::shared_ptr<FilePromiseReceiver> receiver, std::function<void(ReadOutcome)> done);
    NoteWindowController* newBlank(const NoteWindowController::Placement& placement);
    NoteWindowController* makeController(notes::TextDocument document, const NoteWindowController::Placement& placement,
                                         QUuid windowIdentity, std::optional<QRect> frame);
    NoteWindowController* activeController() const;
    /// The size in MiB shown by the large-file question.
    static qint64 mebibytesShown(qint64 byteSize);

    // Launch restore and window session.
    /// The tabs of the drafts kept, or a blank one. Files of clean tabs are read off the window's thread, and the tabs
    /// are made once all are read, in their order, with the window that was key key again; files asked for meanwhile
    /// open after them.
    void restoreOrCreate(std::optional<notes::StartupBehavior> behavior,
                         const std::optional<SatelliteWindowSession>& layout);
    SatelliteWindowSession windowSession();
    void captureWindowID(NoteWindowController* controller);
    QUuid draftWindowID(NoteWindowController* controller) const;
    void reorderFromTabGroups();

    // Drafts, autosave and shared settings.
    void persistDraft(NoteWindowController* controller);
    /// Writes a draft the tab read over several turns, unless its close settled the draft meanwhile.
    void persistReadDraft(NoteWindowController* controller, const notes::TextDocument& document);
    /// The window the tab's draft was last written under.
    std::optional<QUuid> persistedWindowID(const NoteWindowController* controller) const;
    void retireDraft(NoteWindowController* controller);
    void remove(NoteWindowController* controller);
    void start();
    void apply(const notes::NotesSettings& settings);
    void apply(const RerurPreferences& suite);
    void apply(const notes::FindOptions& findOptions);

    // Termination
    /// A quit is running: draft failures are announced however recently they were.
    bool isTerminating() const { return m_isTerminating; }
    void setTerminating(bool terminating) { m_isTerminating = terminating; }
    /// Settles every tab's draft by the window's rule and marks it carried out.
    void prepareForTermination();
    /// Stops the autosave poll and runs every pending autosave now.
    void stop();
    /// Waits for every running file write, those of tabs closed meanwhile included; false when one failed.
    QCoro::Task<bool> waitForPendingWrites();
    void resumeAfterCancelledTermination();
    /// Keeps the files asked for but not yet shown in a tab (being read, waiting for the restore, or `requested` and
    /// not yet handed to `open`) as clean drafts of the key window, so that the next launch restores them too.
    void keepUnopened(const QStringList& requested);

Q_SIGNALS:
    /// The user changed the find options in one tab; the others have them already.
    void findOptionsChanged(const qv::notes::FindOptions& options);
    /// One of a window's commands changed the shared settings; every tab has them already.
    void settingsChanged(const qv::notes::NotesSettings& settings);
    /// A file was opened, brought to the front for an open request, or adopted by Save As.
    void fileAdopted(const QString& path);
    /// A tab was made and placed.
    void controllerAdded(qv::notesapp::NoteWindowController* controller);
    /// A read or a dropped file ended; for callers that wait on it.
    void openFinished(const QString& path);
    /// The tabs of a restore are made and placed.
    void restored();
    /// Kept tabs whose files could not be read again; their drafts stay for a later launch.
    void reopenFailed(const QList<qv::notesapp::TabController::UnopenedFile>& files);

private:
    struct OpenBatch;
    /// Reads and decodes a file on a worker.
    QFuture<ReadOutcome> startReading(const QString& path, const QUuid& draftID) const;
    /// The restore's tabs, from the drafts and the clean files read for them (by draft ID; a file whose read failed
    /// is left out).
    void makeRestoredTabs(const QList<notes::DraftRecord>& records, const std::optional<SatelliteWindowSession>& layout,
                          const QHash<QUuid, notes::TextDocument>& readFiles);
    bool confirmsLargeFile(qint64 byteSize);
    void presentOpenFailure(const QString& message);
    /// One notice in the key window naming every file a restore could not read again.
    void announceReopenFailures(const QList<UnopenedFile>& files);
    void presentWriteFailure(const QString& message);
    int nextUntitledNumber(const NoteWindowController* excluding) const;
    void bringToFront(const QString& path);
    NoteWindowController* adopt(notes::TextDocument document, const NoteWindowController::Placement& near,
                                bool takesKey = true);
    /// Where the batch's file `index` goes: after the nearest tab made before it for the batch, else before the nearest
    /// made after it, else after the batch's window.
    static NoteWindowController::Placement placementFor(const OpenBatch& batch, qsizetype index);
    /// Makes the batch's first file shown key once every read before it has ended.
    void activateFirstShown(const OpenBatch& batch);
    std::optional<QUuid> groupFirstIdentity(NoteWindowController* controller) const;
    static void settle(const QList<TabbedWindow*>& windows, std::optional<QRect> frame, TabbedWindow* selected);
    void announceDraftFailure(const notes::DraftError& error);
    void draftFailureDismissed();
    bool isDraftFailureSheetUp() const;
    void connectTab(NoteWindowController* controller);
    void carryOut(NoteWindowController* controller, notes::TabClosePolicy::Disposition disposition);
    QStringList openFiles() const;

    const std::shared_ptr<notes::DraftStore> m_drafts;
    const Services m_services;
    notes::NotesSettings m_settings;
    RerurPreferences m_rerur;
    notes::FindOptions m_findOptions;
    std::unique_ptr<QTimer> m_timer;
    std::chrono::milliseconds m_promiseTimeout = FilePromiseReceiving::defaultDeadline;
    QList<NoteWindowController*> m_controllers;
    QList<QFuture<NoteWindowController::WriteResult>> m_closingWrites;
    /// The window a closing tab's draft keeps, settled when its close starts.
    QHash<const NoteWindowController*, QUuid> m_closingWindowIDs;
    QHash<const NoteWindowController*, QUuid> m_persistedWindowIDs;
    /// Tabs whose close retired or discarded their draft: a draft read before must not bring it back.
    QSet<const NoteWindowController*> m_settledDrafts;
    QHash<QString, WallClock::time_point> m_draftFailuresAnnouncedAt;
    QPointer<NoteWindowController> m_draftFailureHost;
    std::optional<QString> m_draftFailureSheetDescription;
    bool m_isTerminating = false;
    /// The files being read, with the draft identity their tab takes.
    QHash<QString, QUuid> m_opening;
    /// The same files in the order they were asked for: a quit keeps them in that order.
    QStringList m_openingOrder;
    /// Files a quit kept for the next launch before their tab was made, with the draft identity it wrote: a tab made
    /// for one after all (a refused quit) takes that draft over rather than adding a second.
    QHash<QString, QUuid> m_keptUnopened;
    bool m_restoring = false;
    QList<std::pair<QStringList, QPointer<TabbedWindow>>> m_opensAfterRestore;
};

}  // namespace qv::notesapp
