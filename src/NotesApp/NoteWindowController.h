#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include "NotesApp/TabbedWindowDelegate.h"
#include "NotesCore/AutosaveScheduler.h"
#include "NotesCore/FindOptions.h"
#include "NotesCore/NotesSettings.h"
#include "NotesCore/SaveEncodingOption.h"
#include "NotesCore/TabClosePolicy.h"
#include "NotesCore/TextDocument.h"
#include "QuorvelleCore/Documents/DiskChangeAnswer.h"
#include "QuorvelleCore/Documents/FileStamp.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"

class QAction;
class QLayoutItem;
class QPrinter;
class QToolButton;
class QWidget;

namespace qv::notesapp {

class EditorViewController;
class FindReplaceController;
class StatusBarView;
class TabController;
class TabbedWindow;

/// One editor tab: its document and its window (a page of a tab group) with the find bar, the editor and
/// the status bar. Created only by the tab controller. Main thread only.
class NoteWindowController final : public QObject, public TabbedWindowDelegate {
    Q_OBJECT
public:
    /// Where a new window controller goes.
    struct Placement {
        /// A window of its own (`near` unused), or a tab next to `near` (none: the first listed tab's window).
        bool newWindow = true;
        QPointer<TabbedWindow> near;
        static Placement makeNewWindow() { return {true, {}}; }
        static Placement tab(TabbedWindow* near) { return {false, near}; }
    };

    /// The message of a failed file write, or none when it succeeded.
    using WriteResult = std::optional<QString>;

    static inline const QString tabbingIdentifier = QStringLiteral("notes.main");

    NoteWindowController(notes::TextDocument note, notes::NotesSettings settings, RerurPreferences suite,
                         notes::FindOptions findOptions, bool wantsTab, QUuid windowIdentity);
    ~NoteWindowController() override;

    TabbedWindow* window() const { return m_window; }

    // The document.
    notes::TextDocument storedNote;
    bool storedNoteTextIsStale = false;
    QPointer<TabController> tabs;
    std::function<void(const notes::FindOptions&)> onFindOptionsChange;
    int untitledNumber() const { return m_untitledNumber; }
    void setUntitledNumber(int number);
    const QUuid windowIdentity;
    std::optional<QUuid> closingWindowID;
    bool dispositionAppliedForTermination = false;
    std::optional<QUuid> lastPersistedWindowID;
    EditorViewController* const editor;
    notes::NotesSettings settings;
    std::optional<QFuture<WriteResult>> pendingWrite;
    std::optional<int> zoomBeforePrinting;
    std::optional<notes::TabClosePolicy::Disposition> pendingDisposition;
    bool isAskingBeforeClosing = false;
    std::function<void(std::function<void(notes::TabClosePolicy::Answer)>)> closeQuestionOverride;
    std::function<void(const QString& message, const QString& titleKey)> alertOverride;
    std::optional<FileStamp> diskStamp;
    bool diskConflictDeferred = false;
    std::optional<QFuture<DiskChangeAnswer>> diskQuestion;
    std::function<DiskChangeAnswer()> diskChangeQuestionOverride;
    bool binaryOverwriteConfirmed = false;
    std::function<bool()> binaryOverwriteQuestionOverride;
    std::function<QStringList()> otherOpenFilesOverride;
    /// Replaces the print dialog: given the printer, returns whether to print (tests print to PDF).
    std::function<bool(QPrinter&)> printDialogOverride;

    /// The document with its text brought up to date from the editor.
    notes::TextDocument note();
    void syncStoredNoteText();
    void markDirty();
    /// Shows a message as a sheet on the window; false without a window (unless replaced).
    bool present(const QString& message, const QString& titleKey, std::function<void()> onDismiss = {});
    void scheduleWordCount();
    void refreshStatusBar();
    void refreshTitle();
    void refreshTabAccessory();
    void apply(const notes::NotesSettings& settings);
    void apply(const RerurPreferences& suite);
    void apply(const notes::FindOptions& findOptions);
    void flushAutosaveIfDue(SteadyClock::time_point now);
    void flushAutosave();

    /// The tab's display name: the file's name, or the numbered untitled name.
    QString displayName() const;
    qsizetype wordCount() const { return m_wordCount; }
    FindReplaceController* findBar() const { return m_findBar; }
    StatusBarView* statusBar() const { return m_statusBar; }
    void setEncoding(notes::TextEncoding encoding);
    void setLineEnding(notes::LineEnding lineEnding);
    /// The words are counted off the main thread after this pause.
    int wordCountDelayMilliseconds = 200;

    // Printing.
    void notesPrint();
    void notesPageSetup();

    // Saving, disk changes, closing and window actions
    /// Completion of a save: true when the file was written and the tab's text was still the written text.
    using SaveCompletion = std::function<void(bool saved)>;
    /// The save panel's answer: the chosen path and encoding, or none when cancelled.
    struct SaveChoice {
        QString path;
        std::optional<notes::SaveEncodingOption> option;
    };
    /// Replaces the save panel (given the suggested name and the preselected encoding).
    std::function<std::optional<SaveChoice>(const QString& suggestedName, notes::SaveEncodingOption preselected)>
        savePanelOverride;
    /// Replaces the discard-draft and go-to-line questions: the discard answer, and the text typed for a line.
    std::function<bool()> discardQuestionOverride;
    std::function<std::optional<QString>(const QString& currentLine)> goToLineQuestionOverride;

    void saveDocument(SaveCompletion then = {});
    void saveDocumentAs(SaveCompletion then = {});
    void saveAs(const QString& path, std::optional<notes::SaveEncodingOption> option, SaveCompletion then = {});
    /// Schedules one write after the tab's earlier ones: none writes the tab's document to its own file, a
    /// document writes that one (Save As).
    void writeToFile(std::optional<notes::TextDocument> saveAs, SaveCompletion then = {});

    /// Compares the file on disk with the stamp the tab knows and asks what to do when it changed.
    QCoro::Task<> checkDiskOnFocus();
    /// The disk-change question, shown once for the tab however many callers ask meanwhile.
    QCoro::Task<DiskChangeAnswer> askAboutDiskChange();
    QCoro::Task<> reloadFromDisk();
    bool needsBinaryConfirmation(const notes::TextDocument& document) const;
    QCoro::Task<bool> confirmsBinaryOverwrite();
    /// The files of the other tabs.
    QStringList otherOpenFiles() const;

    bool windowShouldClose(TabbedWindow* window) override;
    void windowWillClose(TabbedWindow* window) override;
    void windowDidBecomeKey(TabbedWindow* window) override;
    void windowDidResignKey(TabbedWindow* window) override;
    /// Closes the whole window with all its tabs, without questions.
    void closeWindow();

    /// Runs a menu command this tab answers; false when it answers none of that name.
    bool perform(const QString& selector);
    /// Enabled state of a command this tab answers (its check mark set on `item`), or none.
    std::optional<bool> validate(const QString& selector, QAction* item);
    /// The shared settings changed by one of the window's commands (font, status bar, spelling).
    void changeSharedSettings(const std::function<void(notes::NotesSettings&)>& change);



    // Termination

Q_SIGNALS:
    /// The debounced word count arrived.
    void wordCountUpdated();

private:
    QWidget* buildContent();
    void wire();
    void textChanged();
    void autosaveFired();
    void setFindBarVisible(bool visible);
    void setStatusBarVisible(bool visible);
    QToolButton* makeTabCloseButton();
    void restoreZoomAfterPrinting();
    SteadyClock::time_point steadyNow() const;

    static QPointer<TabbedWindow> s_frameAutosaveOwner;

    QPointer<TabbedWindow> m_window;
    int m_untitledNumber = 1;
    StatusBarView* m_statusBar = nullptr;
    FindReplaceController* m_findBar = nullptr;
    QWidget* m_content = nullptr;
    std::optional<notes::AutosaveScheduler> m_scheduler;
    notes::FindOptions m_pendingFindOptions;
    qsizetype m_wordCount = 0;
    QTimer m_wordCountTimer;
    quint64 m_wordCountGeneration = 0;
    std::optional<std::pair<bool, bool>> m_tabAccessoryState;
};

} // namespace qv::notesapp
