#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include "ExplorerApp/DragOperations.h"
#include "ExplorerApp/OperationProgressSheet.h"
#include "ExplorerCore/ClipboardState.h"
#include "ExplorerCore/DropEffect.h"
#include "ExplorerCore/NewImageFormat.h"
#include "ExplorerCore/NewItemKind.h"
#include "ExplorerCore/OperationReport.h"
#include "ExplorerCore/TrashedItem.h"
#include "ExplorerCore/UndoEntry.h"
#include "QuorvelleCore/Foundation/Time.h"

class QWidget;

namespace qv {
class PreferencesProviding;
}  // namespace qv

namespace qv::explorer {
class Archiving;
class FileOperation;
class ImageRotator;
class FileSystemService;
class UndoStack;
}  // namespace qv::explorer

namespace qv::explorerapp {

class ConflictPrompter;
class ExplorerDialogs;

/// The steps queued and running in every runner of the process; the application is busy while it is above 0.
/// Main thread only.
class PendingOperations final : public QObject {
    Q_OBJECT

public:
    static PendingOperations& instance();
    static qint64 count();
    static void add(qint64 delta);
    /// For a quit: every running file operation is told to stop (a copy removes its unfinished item), and no runner
    /// starts another step until none is left. The future ends once the running ones have returned.
    static QFuture<void> stopRunning();
    static bool isStopping();
    /// A file operation running on the I/O pool: how to stop it, and its end.
    static void addRunning(std::function<void()> stop, QFuture<void> done);

Q_SIGNALS:
    void changed(qint64 count);

private:
    struct Running {
        std::function<void()> stop;
        QFuture<void> done;
    };
    qint64 m_count = 0;
    bool m_stopping = false;
    QList<Running> m_running;
};

/// The one queue of an explorer window's file operations: copy, move, paste, drop, trash, permanent delete,
/// restore, compress, undo and redo run one after another in the order asked, each behind a progress sheet that
/// appears only for work that lasts, with name conflicts asked, undo entries recorded and one alert at the end
/// listing what failed; the next step starts only once that alert is closed. The public operations return at
/// once. A step queued by a step goes behind everything queued meanwhile. Once the runner is gone, queued steps do
/// nothing. Main thread only; the operations themselves run on the I/O pool.
class OperationRunner final : public QObject {
    Q_OBJECT

public:
    using PhoneFreeSpace = std::function<std::optional<quint64>(const QString& path)>;
    using UndoFunction = std::function<std::optional<explorer::UndoEntry>(const explorer::OperationReport&)>;
    using Completion = std::function<void(const explorer::OperationReport&)>;
    using Step = std::function<QCoro::Task<>()>;

    struct Services {
        std::shared_ptr<const explorer::FileSystemService> fs;
        /// The window's undo stack.
        QPointer<explorer::UndoStack> undoStack;
        std::shared_ptr<ExplorerDialogs> dialogs;
        /// The progress sheets' clock and reveal timer; the steady clock and a timer when empty.
        SteadyNow now;
        RevealScheduler schedule;
        /// The refused drop's beep; the application's when empty.
        std::function<void()> beep;
        /// Compress's archive maker; the ZIP writer when empty.
        std::shared_ptr<explorer::Archiving> archiver;
        /// The suite's settings, where the paint program keeps the format a new image takes; PNG without them.
        std::shared_ptr<PreferencesProviding> preferences;
        /// Turns images in place; the image layer's when empty.
        std::shared_ptr<const explorer::ImageRotator> rotator;
        /// The clock a copy's progress is timed by, read on the I/O pool while it copies; the steady clock when empty.
        SteadyNow progressClock;
        /// Starts a copy's count of what its folders hold, beside the copy; a thread of its own when empty.
        std::function<void(std::function<void()> work)> countBeside;
    };

    explicit OperationRunner(Services services, QObject* parent = nullptr);
    ~OperationRunner() override;

    /// The window the sheets and alerts hang on; none: alerts are application-modal.
    void setHost(QWidget* host);
    QWidget* host() const { return m_host; }
    /// Free bytes of the phone storage holding a path; none for every path unless set.
    void setPhoneFreeSpace(PhoneFreeSpace phoneFreeSpace);

    void transfer(QStringList paths, QString folder, explorer::ClipboardMode mode, std::function<void()> onDone = {});
    /// Nothing without a mode or items.
    void paste(const explorer::ClipboardState& state, QString folder, std::function<void()> onPasted);
    /// Copies or moves as the drop rules decide over the real volumes; Control (the option key on X11) swaps the
    /// two. A refused drop beeps.
    void drop(QStringList paths, QString folder, bool controlHeld, DragOperations allowed);
    /// A permanent deletion is confirmed first.
    void deleteItems(QStringList paths, bool permanent, std::optional<QString> confirmationNote = std::nullopt);
    void restore(QList<explorer::TrashedItem> items, Step afterwards = {});
    void compress(QStringList paths, QString folder);
    void undoLast();
    void redoLast();

    using RenameDone = std::function<void(std::optional<QString> newPath)>;
    /// Creates a new folder, empty text document or blank image under the kind's free untitled name in `folder`
    /// (`existing`: the names there), with one undo entry; `done` gets its path, or none after the error alert.
    /// A shortcut asks for its target in its sheet first, outside the queue (an open sheet holds up nothing), and
    /// `done` gets none when the sheet is cancelled.
    void create(explorer::NewItemKind kind, QString folder, QSet<QString> existing, RenameDone done = {});
    /// Renames one item in its folder; `done` gets the new path, or none when nothing was renamed (told before the
    /// alert of an invalid name, which is a step of its own; at once for the same name). Nothing is ever replaced:
    /// a name another item takes, even between the check and the move, is reported as taken. A change of letter
    /// case on a file system that ignores case renames the item.
    void rename(QString path, QString newName, RenameDone done = {});
    /// Turns the images by quarter turns (negative: counter-clockwise), one at a time off the window's thread: the
    /// ones turned share one undo entry, and the first failure shows one alert. Nothing for no images.
    void rotate(QStringList paths, int quarterTurns);

    /// Queues one operation: progress, sheet, undo entry, completion, `finished`, then the failure report.
    void execute(std::shared_ptr<explorer::FileOperation> operation, UndoFunction undo = {},
                 std::shared_ptr<ConflictPrompter> prompter = {}, Completion completion = {});
    /// Appends a step to the queue.
    void chain(Step step);

    /// The entry of a finished copy (`copy`) or move (`cut`): none when nothing arrived.
    static std::optional<explorer::UndoEntry> undoEntry(const explorer::OperationReport& report,
                                                        explorer::ClipboardMode mode, bool crossedVolumes);
    /// The volume all the paths share; none for no paths, an unknown volume or two volumes.
    static QCoro::Task<std::optional<QString>> sharedVolume(QStringList paths,
                                                            std::shared_ptr<const explorer::FileSystemService> fs);
    /// The runner's decision for a drop: a mode, or none (refused).
    static std::optional<explorer::ClipboardMode> dropMode(explorer::DropEffect effect, DragOperations allowed);
    struct DropDecision {
        explorer::DropEffect effect = explorer::DropEffect::none;
        std::optional<explorer::ClipboardMode> mode;
        bool crossedVolumes = true;
    };
    /// The drop rules over the paths' real volumes, then the allowed operations.
    static QCoro::Task<DropDecision> decideDrop(QStringList paths, QString folder, bool controlHeld,
                                                DragOperations allowed,
                                                std::shared_ptr<const explorer::FileSystemService> fs);

Q_SIGNALS:
    /// Every finished operation, undo and redo included, before its failure report.
    void finished(const explorer::OperationReport& report);
    /// An operation's step began to run (its title, localized).
    void operationStarted(const QString& title);

private:
    static QCoro::Task<> drain(QPointer<OperationRunner> self);
    static QCoro::Task<> executeStep(QPointer<OperationRunner> self, std::shared_ptr<explorer::FileOperation> operation,
                                     UndoFunction undo, std::shared_ptr<ConflictPrompter> prompter,
                                     Completion completion);
    static QCoro::Task<> reverseStep(QPointer<OperationRunner> self, bool undo);
    static QCoro::Task<> transferStep(QPointer<OperationRunner> self, QStringList paths, QString folder,
                                      explorer::ClipboardMode mode, std::function<void()> onDone);
    static QCoro::Task<> dropStep(QPointer<OperationRunner> self, QStringList paths, QString folder, bool controlHeld,
                                  DragOperations allowed, std::function<void()> beep);
    static QCoro::Task<> deleteStep(QPointer<OperationRunner> self, QStringList paths, bool permanent,
                                    std::optional<QString> note);
    static QCoro::Task<std::optional<QString>> volumeOf(QString path,
                                                        std::shared_ptr<const explorer::FileSystemService> fs);
    static QCoro::Task<> rotateStep(QPointer<OperationRunner> self, QStringList paths, int quarterTurns);
    static QCoro::Task<> createShortcut(QPointer<OperationRunner> self, QString folder, RenameDone done);
    static QCoro::Task<> createStep(QPointer<OperationRunner> self, explorer::NewItemKind kind, QString folder,
                                    QSet<QString> existing, RenameDone done);
    /// The format the paint program saves new images in; PNG without a readable setting.
    QCoro::Task<explorer::NewImageFormat> defaultImageFormat();
    static QCoro::Task<> renameStep(QPointer<OperationRunner> self, QString from, QString to, RenameDone done);
    /// One box with the text of `key`, on the host.
    QCoro::Task<> showErrorKey(QString key);
    QCoro::Task<> presentReport(explorer::OperationReport report, QString title);
    void queueCopyMove(QStringList paths, QString folder, explorer::ClipboardMode mode, bool crossedVolumes,
                       std::function<void()> onDone);
    std::unique_ptr<OperationProgressSheet> makeSheet() const;

    Services m_services;
    QPointer<QWidget> m_host;
    PhoneFreeSpace m_phoneFreeSpace;
    std::deque<Step> m_steps;
    bool m_draining = false;
};

}  // namespace qv::explorerapp
