#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUuid>

#include "NotesApp/NotesActionTable.h"
#include "NotesCore/AutosaveScheduler.h"
#include "NotesCore/FindOptions.h"
#include "NotesCore/NotesSettings.h"
#include "NotesCore/SaveEncodingOption.h"
#include "NotesCore/TabClosePolicy.h"
#include "NotesCore/TextDocument.h"
#include "QuorvelleCore/Documents/DiskChangeAnswer.h"
#include "QuorvelleCore/Documents/FileStamp.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/TabbedWindowDelegate.h"

class QToolButton;
class QWidget;

namespace qv::notesapp {

class EditorViewController;
class FindReplaceController;
class NoteQuestions;
class StatusBarView;

/// One editor tab: its document and its window (a page of a tab group) with the find bar, the editor and
/// the status bar. Made by the tab controller, to which it reports by signals; everything it asks the user
/// goes through its `NoteQuestions`. Main thread only.
class NoteWindowController final : public QObject, public TabbedWindowDelegate {
    Q_OBJECT
public:
    /// Where a new window controller goes.
    struct Placement {
        /// A window of its own (`near` unused), or a tab next to `near` (none: the first listed tab's window), after
        /// it or before it.
        bool newWindow = true;
        QPointer<TabbedWindow> near;
        TabbedWindow::Ordering ordering = TabbedWindow::Ordering::above;
        static Placement makeNewWindow() { return {true, {}}; }
        static Placement tab(TabbedWindow* near, TabbedWindow::Ordering ordering = TabbedWindow::Ordering::above)
        {
            return {false, near, ordering};
        }
    };

    /// What a tab is made with besides its document and the shared records.
    struct Services {
        std::shared_ptr<NoteQuestions> questions;
        /// The time base of the autosave debounce.
        SteadyNow steadyClock = systemSteadyNow();
        /// The files of every tab, this one's included; Save As refuses those of the others.
        std::function<QStringList()> openFiles;
        /// The words are counted off the main thread after this pause.
        std::chrono::milliseconds wordCountDelay{200};
    };

    /// The message of a failed file write, or none when it succeeded.
    using WriteResult = std::optional<QString>;
    /// Completion of a save: true when the file was written and the tab's text was still the written text.
    using SaveCompletion = std::function<void(bool saved)>;
    using Disposition = notes::TabClosePolicy::Disposition;

    static inline const QString tabbingIdentifier = QStringLiteral("notes.main");

    NoteWindowController(notes::TextDocument note, notes::NotesSettings settings, RerurPreferences suite,
                         notes::FindOptions findOptions, bool wantsTab, QUuid windowIdentity, Services services);
    ~NoteWindowController() override;

    TabbedWindow* window() const { return m_window; }
    EditorViewController* editor() const { return m_editor; }
    /// The identity the tab's window was made with; drafts name their window by it.
    QUuid windowIdentity() const { return m_windowIdentity; }

    // MARK: document
    /// The document with its text brought up to date from the editor.
    notes::TextDocument note();
    /// The document as last synchronised: its text may lag behind the editor (see `note()`).
    const notes::TextDocument& document() const { return m_note; }
    /// The tab's display name: the file's name on one line (its controls drawn as pictures), or the numbered
    /// untitled name.
    QString displayName() const;
    int untitledNumber() const { return m_untitledNumber; }
    void setUntitledNumber(int number);
    qsizetype wordCount() const { return m_wordCount; }
    void setEncoding(notes::TextEncoding encoding);
    void setLineEnding(notes::LineEnding lineEnding);
    /// The file's stamp as known since the draft was written (launch restore).
    void setDiskStamp(std::optional<FileStamp> stamp) { m_diskStamp = std::move(stamp); }
    void refreshTabAccessory();
    void apply(const notes::NotesSettings& settings);
    void apply(const RerurPreferences& suite);
    void apply(const notes::FindOptions& findOptions);
    void flushAutosaveIfDue(SteadyClock::time_point now);
    void flushAutosave();
    /// Shows a message as an alert over the window; false without a window. `onDismiss` runs once it is gone.
    bool present(const QString& message, const QString& titleKey, std::function<void()> onDismiss = {});

    // MARK: file (NoteWindowController+File.cpp)
    void saveDocument(SaveCompletion then = {});
    void saveDocumentAs(SaveCompletion then = {});
    void saveAs(const QString& path, std::optional<notes::SaveEncodingOption> option, SaveCompletion then = {});
    /// The tab's running and finished writes, as one chain (the last one); none before the first write.
    std::optional<QFuture<WriteResult>> pendingWrite() const { return m_pendingWrite; }

    // MARK: disk changes (NoteWindowController+DiskChange.cpp)
    /// Compares the file on disk with the stamp the tab knows and asks what to do when it changed.
    QCoro::Task<> checkDiskOnFocus();
    /// A change on disk the user put off (Cancel); the file is not written through until it is settled.
    bool isDiskConflictDeferred() const { return m_diskConflictDeferred; }

    // MARK: printing (NoteWindowController+Printing.cpp)
    void notesPrint();
    void notesPageSetup();
    /// The zoom is at 100 % for a print in progress and comes back afterwards.
    bool isPrinting() const { return m_zoomBeforePrinting.has_value(); }

    // MARK: commands (NoteWindowController+Actions.cpp)
    /// The commands the tab answers as the key window's responder.
    const NotesActionTable& actions() const { return m_actions; }
    /// Runs one of the tab's commands; false when it answers none of that name or it is disabled.
    bool perform(NotesAction action);

    // MARK: closing and termination (NoteWindowController+Lifecycle.cpp)
    bool windowShouldClose(TabbedWindow* window) override;
    void windowWillClose(TabbedWindow* window) override;
    void windowDidBecomeKey(TabbedWindow* window) override;
    void windowDidResignKey(TabbedWindow* window) override;
    /// Closes the whole window with all its tabs, without questions unless a text no draft can hold.
    void closeWindow();
    /// The draft was settled for a quit by `disposition`; closing carries out nothing more.
    void settleForTermination(Disposition disposition);
    void resumeAfterCancelledTermination();
    /// What closing the tab will do with its draft, once decided.
    std::optional<Disposition> pendingDisposition() const { return m_pendingDisposition; }

Q_SIGNALS:
    /// The debounced word count arrived.
    void wordCountUpdated();
    /// The tab's draft should be written (autosave, a save, a reload, writing through turned on or off).
    void draftChanged();
    /// The autosave's draft of a long text, read off the window's thread: `document` holds the text as read, which
    /// later keys may have changed already (another autosave follows them).
    void draftRead(const qv::notes::TextDocument& document);
    /// Save As adopted a file.
    void fileAdopted(const QString& path);
    /// The user changed the find options in this tab's bar.
    void findOptionsChanged(const qv::notes::FindOptions& options);
    /// One of the window's commands changed the shared settings (font, status bar, spelling).
    void settingsChangeRequested(const qv::notes::NotesSettings& settings);
    /// Files dropped on the editor, to open next to this tab.
    void filesDropped(const QStringList& paths);
    void filePromisesDropped(const QList<std::shared_ptr<qv::FilePromiseReceiver>>& receivers);
    /// The tab's window is about to close or be asked about: its draft's window is settled now.
    void closeStarting();
    /// The window closed; `carriedOut` when a quit already settled the draft.
    void closed(qv::notes::TabClosePolicy::Disposition disposition, bool carriedOut);
    void becameKey();

private:
    QWidget* buildContent();
    void wire();
    void textChanged();
    void markDirty();
    void syncStoredNoteText();
    /// Hands the tab's text and the editor's revision it is of to `then`: at once when the stored text is current or
    /// the text short, else once read off the window's thread (copied a slice per turn, decoded by a worker). The
    /// stored text is brought up to date by it when the text has not changed meanwhile; a synchronous read meanwhile
    /// (`note()`) serves every caller still waiting.
    /// `looksBinary` comes along when the worker that decoded the text found it out.
    using NoteTextWaiter = std::function<void(const QString& text, quint64 revision, std::optional<bool> looksBinary)>;
    void withNoteText(NoteTextWaiter then);
    void deliverNoteText(const QString& text, quint64 revision, std::optional<bool> looksBinary);
    /// Up to this many bytes the tab's text is read and compared on the window's thread when a write needs it.
    static constexpr qsizetype kSynchronousTextBytes = 262144;
    void scheduleWordCount();
    void refreshStatusBar();
    void refreshTitle();
    void autosaveFired();
    /// The draft at an autosave: through `draftChanged` when the text is at hand or no draft can hold it, else read
    /// a slice per turn and handed over by `draftRead`.
    void autosaveDraft();
    void setFindBarVisible(bool visible);
    void setStatusBarVisible(bool visible);
    QToolButton* makeTabCloseButton();
    void restoreZoomAfterPrinting();
    void changeSharedSettings(const std::function<void(notes::NotesSettings&)>& change);
    NotesActionTable makeActions();
    /// Schedules one write after the tab's earlier ones: none writes the tab's document to its own file, a
    /// document writes that one (Save As).
    /// An autosave writes nothing that would need a question first (a text that looks binary).
    void writeToFile(std::optional<notes::TextDocument> saveAs, SaveCompletion then = {}, bool autosave = false);
    void adoptSavedFile(const notes::TextDocument& saved);
    /// The files of the other tabs.
    QStringList otherOpenFiles() const;
    /// The disk-change question, shown once for the tab however many callers ask meanwhile.
    QCoro::Task<DiskChangeAnswer> askAboutDiskChange();
    QCoro::Task<> reloadFromDisk();
    /// `looksBinary`: whether the document's text looks binary, when already known.
    bool needsBinaryConfirmation(const notes::TextDocument& document, std::optional<bool> looksBinary = {}) const;
    QCoro::Task<bool> confirmsBinaryOverwrite();
    bool outgrowsDraft();
    Disposition windowGestureDisposition() const;
    void startCloseQuestion();

    // Coroutines re-check `self` after each wait.
    static QCoro::Task<> runWrite(QPointer<NoteWindowController> self, std::optional<QFuture<WriteResult>> previous,
                                  bool isSaveAs, notes::TextDocument document, quint64 revision, SaveCompletion then,
                                  bool needsConfirmation, bool refusesBinary,
                                  std::shared_ptr<QPromise<WriteResult>> promise);
    static QCoro::Task<> askBeforeClosing(QPointer<NoteWindowController> self);
    static QCoro::Task<> discardDraftAndClose(QPointer<NoteWindowController> self);
    static QCoro::Task<> goToLine(QPointer<NoteWindowController> self);
    static QCoro::Task<> printWithQuestions(QPointer<NoteWindowController> self);
    static QCoro::Task<> chooseAndSave(QPointer<NoteWindowController> self, SaveCompletion then);
    static QCoro::Task<> alertThen(std::shared_ptr<NoteQuestions> questions, QPointer<TabbedWindow> window,
                                   QString message, QString titleKey, std::function<void()> onDismiss);

    static QPointer<TabbedWindow> s_frameAutosaveOwner;

    const Services m_services;
    const QUuid m_windowIdentity;
    EditorViewController* const m_editor;
    QPointer<TabbedWindow> m_window;
    notes::TextDocument m_note;
    bool m_noteTextIsStale = false;
    QList<NoteTextWaiter> m_textWaiters;
    quint64 m_textReadGeneration = 0;
    quint64 m_draftReadGeneration = 0;
    bool m_destroying = false;
    notes::NotesSettings m_settings;
    RerurPreferences m_suite;
    int m_untitledNumber = 1;
    // The window's content goes with the window; a tab outlives it until its owner lets it go.
    QPointer<StatusBarView> m_statusBar;
    QPointer<FindReplaceController> m_findBar;
    QWidget* m_content = nullptr;
    std::optional<notes::AutosaveScheduler> m_scheduler;
    notes::FindOptions m_pendingFindOptions;
    qsizetype m_wordCount = 0;
    QTimer m_wordCountTimer;
    quint64 m_wordCountGeneration = 0;
    std::optional<std::pair<bool, bool>> m_tabAccessoryState;
    NotesActionTable m_actions;

    // Saving and disk changes.
    std::optional<QFuture<WriteResult>> m_pendingWrite;
    std::optional<FileStamp> m_diskStamp;
    bool m_diskConflictDeferred = false;
    std::optional<QFuture<DiskChangeAnswer>> m_diskQuestion;
    bool m_reloading = false;  // a check during the reload's read would ask again and reload twice
    bool m_binaryOverwriteConfirmed = false;
    std::optional<int> m_zoomBeforePrinting;

    // Closing.
    std::optional<Disposition> m_pendingDisposition;
    bool m_isAskingBeforeClosing = false;
    bool m_dispositionAppliedForTermination = false;
};

}  // namespace qv::notesapp
