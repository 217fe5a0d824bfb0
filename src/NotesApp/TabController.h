#pragma once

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
#include "NotesCore/DraftStore.h"
#include "NotesCore/FindOptions.h"
#include "NotesCore/NotesSettings.h"
#include "NotesCore/StartupBehavior.h"
#include "NotesCore/TextDocument.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::notesapp {

class FilePromiseReceiver;
class TabbedWindow;

/// The editor's tabs: one per process. It keeps every tab's window controller in on-screen order, makes
/// new tabs (blank, from a file, from a dropped file, from a draft at launch), saves and retires their
/// drafts, polls their autosave and hands shared settings to all of them. Main thread only.
class TabController final : public QObject {
    Q_OBJECT
public:
    struct Opened {
        notes::TextDocument document;
    };
    struct Failed {
        QString message;
    };
    /// The result of reading a file for a new tab.
    using ReadOutcome = std::variant<Opened, Failed>;

    TabController(std::shared_ptr<notes::DraftStore> drafts, notes::NotesSettings settings, RerurPreferences suite,
                  notes::FindOptions findOptions, WallNow clock = systemWallNow(),
                  SteadyNow steadyClock = systemSteadyNow());
    ~TabController() override;

    const std::shared_ptr<notes::DraftStore> drafts;
    const WallNow clock;
    /// The time base of the autosave debounce.
    const SteadyNow steadyClock;
    notes::NotesSettings settings;
    RerurPreferences rerur;
    notes::FindOptions findOptions;
    std::unique_ptr<QTimer> timer;
    std::function<void(const notes::FindOptions&)> onFindOptionsChange;
    std::function<void(const notes::NotesSettings&)> onSettingsChange;
    std::function<void(const QString& path)> onFileAdopted;
    QList<NoteWindowController*> controllers;
    QList<QFuture<NoteWindowController::WriteResult>> closingWrites;
    QHash<QString, WallClock::time_point> draftFailuresAnnouncedAt;
    QPointer<NoteWindowController> draftFailureHost;
    std::optional<QString> draftFailureSheetDescription;
    bool isTerminating = false;
    QSet<QString> opening;

    /// Replace the modal questions and alerts (tests, scripted runs). The large-file question gets the size
    /// in MiB as shown; the failure handlers get the message.
    std::function<bool(qint64 mebibytes)> largeFileQuestionOverride;
    std::function<void(const QString& message)> openFailureOverride;
    std::function<void(const QString& message)> writeFailureOverride;
    /// The size of a file before it is read; replaceable so that a test need not write 50 MiB.
    std::function<std::optional<qint64>(const QString& path)> byteSizeOf;
    /// How long a dropped file may take to arrive.
    std::chrono::milliseconds promiseTimeout{30000};
    /// The autosave poll interval.
    std::chrono::milliseconds autosaveInterval{250};

    // Opening.
    void open(const QString& path, TabbedWindow* near);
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
    void restoreOrCreate(std::optional<notes::StartupBehavior> behavior,
                         const std::optional<SatelliteWindowSession>& layout);
    SatelliteWindowSession windowSession();
    void captureWindowID(NoteWindowController* controller);
    QUuid draftWindowID(NoteWindowController* controller) const;
    void reorderFromTabGroups();

    // Drafts, autosave and shared settings.
    void persistDraft(NoteWindowController* controller);
    void retireDraft(NoteWindowController* controller);
    void remove(NoteWindowController* controller);
    void start();
    void apply(const notes::NotesSettings& settings);
    void apply(const RerurPreferences& suite);
    void apply(const notes::FindOptions& findOptions);

    // Termination
    /// Settles every tab's draft by the window's rule and marks it carried out.
    void prepareForTermination();
    /// Stops the autosave poll and runs every pending autosave now.
    void stop();
    /// Waits for every running file write, those of tabs closed meanwhile included; false when one failed.
    QCoro::Task<bool> waitForPendingWrites();
    void resumeAfterCancelledTermination();

Q_SIGNALS:
    /// A tab was made and placed.
    void controllerAdded(qv::notesapp::NoteWindowController* controller);
    /// A read or a dropped file ended; for callers that wait on it.
    void openFinished(const QString& path);

private:
    bool confirmsLargeFile(qint64 byteSize);
    void presentOpenFailure(const QString& message);
    void presentWriteFailure(const QString& message);
    int nextUntitledNumber(const NoteWindowController* excluding) const;
    void bringToFront(const QString& path);
    void adopt(notes::TextDocument document, TabbedWindow* near);
    std::optional<QUuid> groupFirstIdentity(NoteWindowController* controller) const;
    static void settle(const QList<TabbedWindow*>& windows, std::optional<QRect> frame, TabbedWindow* selected);
    void announceDraftFailure(const notes::DraftError& error);
    bool isDraftFailureSheetUp() const;
};

} // namespace qv::notesapp
