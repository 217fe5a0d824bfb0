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
#include "QuorvelleCore/DiskChangeAnswer.h"
#include "QuorvelleCore/FileStamp.h"
#include "QuorvelleCore/RerurPreferences.h"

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
