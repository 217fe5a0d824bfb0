#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerCore/ConflictChoice.h"

class QWidget;

namespace qv::explorer {
class FileSystemService;
}  // namespace qv::explorer

namespace qv::explorerapp {

/// The answer to a name conflict: the choice, and whether it holds for the rest of the operation.
struct ConflictAnswer {
    explorer::ConflictChoice choice = explorer::ConflictChoice::cancelAll;
    bool applyToAll = false;

    bool operator==(const ConflictAnswer&) const = default;
};

/// The runner's alert after an operation with failures: its title (localized), one row per failed item and the
/// number of items skipped.
struct ReportAlert {
    QString title;
    QList<OperationReportRow> rows;
    qsizetype skippedCount = 0;
};

/// An installed application offered by the chooser: its desktop-file id, name and icon (a theme name or a file).
struct ApplicationChoice {
    QString id;
    QString name;
    QString icon;
};

/// The words of a folder chooser, each said again in the new language when the suite's language changes while it
/// is open: its title (also its accessible name) and its confirming button.
struct FolderChooserTexts {
    std::function<QString()> title;
    std::function<QString()> button;
};

/// Everything an explorer window asks the user or tells them in a box: its alerts, the runner's report, and later the
/// confirmations and choosers. The windows, the runner and the properties window get one injected, so the program
/// (`windowModal()`) and a test or qvctl (`RecordingExplorerDialogs`) decide how they are put. A box hangs on
/// `window` when it is on screen, else it is application-modal. When that window (or the window under it) closes,
/// the question ends as cancelled: false, `cancelAll`. Main thread only.
class ExplorerDialogs {
public:
    virtual ~ExplorerDialogs() = default;

    /// An error with OK; returns once dismissed.
    virtual QCoro::Task<> showError(QPointer<QWidget> window, QString message) = 0;
    /// Keep Both (Return), Skip, Replace, Stop (Escape), with the apply-to-all check box.
    virtual QCoro::Task<ConflictAnswer> askConflict(QPointer<QWidget> window, QString name) = 0;
    /// True only for a click on Delete: Return and Escape cancel.
    virtual QCoro::Task<bool> confirmPermanentDelete(QPointer<QWidget> window, qsizetype count,
                                                     std::optional<QString> note) = 0;
    /// True only for a click on Delete.
    virtual QCoro::Task<bool> askDeleteBrokenShortcut(QPointer<QWidget> window, QString name, bool inTrash) = 0;
    /// A trash that cannot be read. There is no settings page that grants access on Linux: the box explains and
    /// offers Cancel alone, so the answer is false.
    virtual QCoro::Task<bool> askFullDiskAccess(QPointer<QWidget> window) = 0;
    virtual QCoro::Task<> showRestoreWithoutOrigin(QPointer<QWidget> window, QString name) = 0;
    /// The runner's failure report; returns once dismissed.
    virtual QCoro::Task<> showReport(QPointer<QWidget> window, ReportAlert report) = 0;

    /// The chooser of an application to open files with: the choices by name and icon, under `note` when it is
    /// not empty (why the file's own applications are missing); the id of the one chosen, none when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseApplication(QPointer<QWidget> window,
                                                                  QList<ApplicationChoice> choices, QString note) = 0;
    /// The new shortcut's target: a box with the inline-completing path field (`PathField`) over `fs`, holding
    /// `text`; the text when Create was pressed (untrimmed), none for Cancel.
    virtual QCoro::Task<std::optional<QString>> askShortcutTarget(QPointer<QWidget> window,
                                                                  std::shared_ptr<const explorer::FileSystemService> fs,
                                                                  QString current, QString home, QString text) = 0;
    /// A warning with a title, an informative text and one button; returns once dismissed.
    virtual QCoro::Task<> showWarning(QPointer<QWidget> window, QString title, QString informative, QString button) = 0;
    /// A folder chooser: folders only, new ones may be made, one chosen, starting in `start`, worded by `texts`;
    /// the folder chosen, none for a cancel or when its window went.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QPointer<QWidget> window, QString start,
                                                             FolderChooserTexts texts) = 0;
    /// The program's boxes: window-modal over a window on screen, else application-modal; each awaited.
    static std::shared_ptr<ExplorerDialogs> windowModal();
};

}  // namespace qv::explorerapp
