#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/TabController.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/FileDraftStorage.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

class QPrinter;

namespace qv::notesapp {

/// Answers every question of the editor from its script at once and records what was asked.
class ScriptedQuestions final : public NoteQuestions {
public:
    using Answer = notes::TabClosePolicy::Answer;

    // The script.
    Answer closeAnswer = Answer::cancel;
    DiskChangeAnswer diskChangeAnswer = DiskChangeAnswer::cancel;
    bool binaryOverwriteAnswer = false;
    bool discardAnswer = false;
    std::optional<QString> lineNumber;
    std::optional<SaveChoice> saveChoice;
    bool largeFileAnswer = false;
    /// Sets up the printer (a test prints to PDF) and answers whether to print; none cancels.
    std::function<bool(QPrinter&)> print;

    // What was asked.
    int closeQuestions = 0;
    int diskChangeQuestions = 0;
    int binaryOverwriteQuestions = 0;
    int discardQuestions = 0;
    QList<SaveRequest> saveRequests;
    QList<qint64> largeFileQuestions;
    /// "titleKey:message", in order.
    QStringList alerts;
    /// The alerts' messages under one title.
    QStringList alertMessages(const QString& titleKey) const;

    QCoro::Task<Answer> askToSaveBeforeClosing(QPointer<TabbedWindow>, QString, ShortcutPolicy) override;
    QCoro::Task<DiskChangeAnswer> askAboutDiskChange(QPointer<TabbedWindow>, QString) override;
    QCoro::Task<bool> confirmBinaryOverwrite(QPointer<TabbedWindow>, QString) override;
    QCoro::Task<bool> confirmDiscardingDraft(QPointer<TabbedWindow>) override;
    QCoro::Task<std::optional<QString>> askLineNumber(QPointer<TabbedWindow>, QString, qsizetype) override;
    QCoro::Task<std::optional<SaveChoice>> chooseSaveLocation(QPointer<TabbedWindow>, SaveRequest) override;
    QCoro::Task<bool> preparePrinter(QPointer<TabbedWindow>, QPrinter* printer) override;
    QCoro::Task<> alert(QPointer<TabbedWindow>, QString message, QString titleKey) override;
    bool confirmOpeningLargeFile(qint64 mebibytes) override;
};

/// The editor's tabs over drafts in a folder of their own, a manual steady clock (the autosave runs when a test
/// advances it), a settable wall clock and scripted questions; with files to open in a temporary folder.
struct EditorFixture {
    /// Drafts in `draftFolder` (none: a folder of the fixture's own).
    explicit EditorFixture(const QString& draftFolder = {});
    ~EditorFixture();
    EditorFixture(const EditorFixture&) = delete;
    EditorFixture& operator=(const EditorFixture&) = delete;

    QTemporaryDir folder;
    WallClock::time_point now = WallClock::now();
    ManualSteadyClock steady;
    /// The size the tabs are told a file has before reading it; none: its real size.
    std::optional<qint64> reportedSize;
    /// Reads a file for a tab in place of the file system's reader (on the tabs' workers); none: the real one.
    decltype(TabController::Services::readText) readText;
    std::shared_ptr<ScriptedQuestions> questions = std::make_shared<ScriptedQuestions>();
    std::shared_ptr<notes::FileDraftStorage> storage;
    std::shared_ptr<notes::DraftStore> drafts;
    std::unique_ptr<TabController> tabs;

    /// Writes a file into the fixture's folder.
    QString file(const QString& name, const QByteArray& bytes);
    /// A file of that size without its bytes.
    QString sparse(const QString& name, qint64 size);
    static QByteArray contents(const QString& path);
    /// The drafts on disk once every queued draft write has run.
    QList<notes::DraftRecord> draftRecords();
    /// Opens a file and waits until its read has ended.
    bool openAndWait(const QString& path);
    /// Opens a file and returns its tab once shown.
    NoteWindowController* open(const QString& path);
    qsizetype tabsShowing(const QString& path) const;
    /// Replaces the tab's text as typing would and waits until the tab has taken it.
    static bool type(NoteWindowController* tab, const QString& text);
    /// The named control in the tab's window.
    template <class T>
    static T* control(NoteWindowController* tab, const QString& name);
};

template <class T>
T* EditorFixture::control(NoteWindowController* tab, const QString& name)
{
    QWidget* content = tab && tab->window() ? tab->window()->contentWidget() : nullptr;
    return content ? content->findChild<T*>(name) : nullptr;
}

}  // namespace qv::notesapp
