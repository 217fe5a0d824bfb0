#pragma once

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include "NotesCore/SaveEncodingOption.h"
#include "NotesCore/TabClosePolicy.h"
#include "QuorvelleCore/Documents/DiskChangeAnswer.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

class QPrinter;

namespace qv {
class TabbedWindow;
}

namespace qv::notesapp {


/// Everything the editor asks the user or tells them in a box: the questions of a tab (save before closing,
/// a change on disk, overwriting a binary file, discarding a draft, the line to go to, where to save, the
/// print settings), its alerts, and the large-file question of the tab controller. The editor shows them as
/// window-modal boxes (`windowModal()`); tests pass a scripted double. Main thread only.
class NoteQuestions {
public:
    /// The save panel's answer: the chosen path and encoding.
    struct SaveChoice {
        QString path;
        std::optional<notes::SaveEncodingOption> option;
    };
    /// What the save panel starts with.
    struct SaveRequest {
        QString suggestedName;
        notes::SaveEncodingOption preselected = notes::SaveEncodingOption::utf8;
        /// The document has a file already (the panel then opens in its folder and offers its type first).
        bool hasFile = false;
        QString folder;
    };

    virtual ~NoteQuestions() = default;

    /// Save, Don't Save or Cancel for a tab that is closing; `policy` gives Don't Save its key.
    virtual QCoro::Task<notes::TabClosePolicy::Answer> askToSaveBeforeClosing(QPointer<TabbedWindow> window,
                                                                              QString name, ShortcutPolicy policy) = 0;
    /// The tab's file changed on disk. Cancel when it cannot be asked (the window is not on screen).
    virtual QCoro::Task<DiskChangeAnswer> askAboutDiskChange(QPointer<TabbedWindow> window, QString name) = 0;
    /// Whether to write over a file that looks binary. False when it cannot be asked.
    virtual QCoro::Task<bool> confirmBinaryOverwrite(QPointer<TabbedWindow> window, QString name) = 0;
    virtual QCoro::Task<bool> confirmDiscardingDraft(QPointer<TabbedWindow> window) = 0;
    /// The text typed for a line number, or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> askLineNumber(QPointer<TabbedWindow> window, QString currentLine,
                                                              qsizetype lineCount) = 0;
    /// None when cancelled.
    virtual QCoro::Task<std::optional<SaveChoice>> chooseSaveLocation(QPointer<TabbedWindow> window,
                                                                      SaveRequest request) = 0;
    /// Lets the user set up `printer`; true to print.
    virtual QCoro::Task<bool> preparePrinter(QPointer<TabbedWindow> window, QPrinter* printer) = 0;
    /// An alert with one button; over the window when it has one, else application-modal.
    virtual QCoro::Task<> alert(QPointer<TabbedWindow> window, QString message, QString titleKey) = 0;
    /// Whether to open a file of this size (in MiB as shown); asked before the file is read.
    virtual bool confirmOpeningLargeFile(qint64 mebibytes) = 0;

    /// The production questions: window-modal boxes and panels.
    static std::shared_ptr<NoteQuestions> windowModal();
};

}  // namespace qv::notesapp
