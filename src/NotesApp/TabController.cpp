#include "NotesApp/TabController.h"

#include <cmath>
#include <mutex>

#include <QDir>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/FilePromiseReceiver.h"
#include "NotesApp/FutureWatch.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"
#include "NotesCore/LargeFileGuard.h"
#include "NotesCore/OpenRequestPolicy.h"
#include "NotesCore/TextFile.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

namespace {

TabController::ReadOutcome readFile(const QString& path)
{
    auto read = notes::TextFile::read(path, QUuid::createUuid());
    if (!read)
        return TabController::Failed{notes::localizedDescription(read.error())};
    return TabController::Opened{std::move(*read)};
}

// Resumes one wait exactly once, by whichever comes first: the delivered file or the time-out.
class PromiseResumeOnce final {
public:
    explicit PromiseResumeOnce(std::function<void(TabController::ReadOutcome)> continuation)
        : m_continuation(std::move(continuation))
    {
    }
    /// True when this call took the continuation.
    bool resume(TabController::ReadOutcome outcome)
    {
        std::function<void(TabController::ReadOutcome)> taken;
        {
            std::lock_guard lock(m_lock);
            taken = std::exchange(m_continuation, nullptr);
        }
        if (!taken)
            return false;
        taken(std::move(outcome));
        return true;
    }

private:
    std::mutex m_lock;
    std::function<void(TabController::ReadOutcome)> m_continuation;
};

} // namespace

TabController::TabController(std::shared_ptr<notes::DraftStore> drafts_, notes::NotesSettings settings_,
                             RerurPreferences suite, notes::FindOptions findOptions_, WallNow clock_,
                             SteadyNow steadyClock_)
    : drafts(std::move(drafts_)), clock(std::move(clock_)), steadyClock(std::move(steadyClock_)),
      settings(std::move(settings_)), rerur(std::move(suite)), findOptions(findOptions_)
{
    if (drafts)
        connect(drafts.get(), &notes::DraftStore::errorRecorded, this,
                [this](const notes::DraftError& error) { announceDraftFailure(error); });
}

TabController::~TabController()
{
    if (timer)
        timer->stop();
    for (NoteWindowController* controller : std::as_const(controllers))
        delete controller;
}

void TabController::open(const QString& path, TabbedWindow* near)
{
    QList<QString> open;
    for (NoteWindowController* controller : std::as_const(controllers))
        if (controller->storedNote.fileURL)
            open.append(*controller->storedNote.fileURL);
    switch (notes::OpenRequestPolicy::decide(path, open, opening)) {
    case notes::OpenRequestPolicy::Decision::bringToFront:
        bringToFront(path);
        return;
    case notes::OpenRequestPolicy::Decision::alreadyOpening:
        return;
    case notes::OpenRequestPolicy::Decision::read:
        break;
    }
    opening.insert(path);
    const auto size = byteSizeOf ? byteSizeOf(path) : notes::TextFile::byteSize(path);
    if (size && notes::LargeFileGuard::shouldWarn(*size)) {
        if (!confirmsLargeFile(*size)) {
            opening.remove(path);
            Q_EMIT openFinished(path);
            return;
        }
    }
    QPointer<TabbedWindow> nearWindow(near);
    whenFinished(QtConcurrent::run([path] { return readFile(path); }), this, [this, path, nearWindow](ReadOutcome outcome) {
        opening.remove(path);
        if (auto* failed = std::get_if<Failed>(&outcome)) {
            presentOpenFailure(failed->message);
        } else {
            bool alreadyShown = false;
            for (NoteWindowController* controller : std::as_const(controllers))
                alreadyShown = alreadyShown || controller->storedNote.fileURL == path;
            if (alreadyShown) {
                bringToFront(path);
            } else {
                adopt(std::get<Opened>(std::move(outcome)).document, nearWindow);
                if (onFileAdopted)
                    onFileAdopted(path);
            }
        }
        Q_EMIT openFinished(path);
    });
}

void TabController::adopt(notes::TextDocument document, TabbedWindow* near)
{
    const auto placement = settings.openTarget == notes::OpenTarget::newWindow
                               ? NoteWindowController::Placement::makeNewWindow()
                               : NoteWindowController::Placement::tab(near);
    NoteWindowController* controller = makeController(std::move(document), placement, QUuid::createUuid(), std::nullopt);
    if (TabbedWindow* window = controller->window()) {
        window->makeKeyAndOrderFront();
        controller->editor->textView()->setFocus();
    }
}

void TabController::openPromised(const QList<std::shared_ptr<FilePromiseReceiver>>& receivers, TabbedWindow* near)
{
    QPointer<TabbedWindow> nearWindow(near);
    for (const auto& receiver : receivers) {
        receive(receiver, [this, nearWindow](ReadOutcome outcome) {
            if (auto* failed = std::get_if<Failed>(&outcome))
                presentOpenFailure(failed->message);
            else
                adopt(std::get<Opened>(std::move(outcome)).document, nearWindow);
            Q_EMIT openFinished(QString());
        });
    }
}

void TabController::receive(std::shared_ptr<FilePromiseReceiver> receiver, std::function<void(ReadOutcome)> done)
{
    // A private folder (made 0700 under a fresh name) per drop, in the runtime folder when there is one;
    // removed whatever the outcome.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = !runtime.isEmpty() && QDir().mkpath(runtime + QStringLiteral("/quorvelle"))
                             ? runtime + QStringLiteral("/quorvelle")
                             : QDir::tempPath();
    QTemporaryDir made(base + QStringLiteral("/quorvelle-notes-promises-XXXXXX"));
    if (!made.isValid()) {
        done(Failed{made.errorString()});
        return;
    }
    made.setAutoRemove(false);
    const QString folder = made.path();
    QPointer<TabController> self(this);
    auto finish = [self, folder, done = std::move(done)](ReadOutcome outcome) {
        QDir(folder).removeRecursively();
        if (self)
            done(std::move(outcome));
    };
    // The continuation always runs on the main thread.
    auto box = std::make_shared<PromiseResumeOnce>([self, finish](ReadOutcome outcome) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [finish, outcome = std::move(outcome)]() mutable { finish(std::move(outcome)); },
            Qt::QueuedConnection);
    });
    auto* deadline = new QTimer(this);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [box, deadline] {
        box->resume(Failed{L::string(QStringLiteral("notes.alert.openFailed.promiseTimedOut"))});
        deadline->deleteLater();
    });
    deadline->start(promiseTimeout);
    QPointer<QTimer> deadlineGuard(deadline);
    receiver->receivePromisedFiles(folder, [box, deadlineGuard](std::optional<QString> path, std::optional<QString> error) {
        ReadOutcome outcome = Failed{error.value_or(QString())};
        if (!error && path) {
            outcome = readFile(*path);
            if (auto* opened = std::get_if<Opened>(&outcome))
                opened->document = opened->document.asUntitledCopy();
        }
        if (box->resume(std::move(outcome)))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [deadlineGuard] {
                if (deadlineGuard) {
                    deadlineGuard->stop();
                    deadlineGuard->deleteLater();
                }
            }, Qt::QueuedConnection);
    });
}

bool TabController::confirmsLargeFile(qint64 byteSize)
{
    const qint64 mebibytes = mebibytesShown(byteSize);
    if (largeFileQuestionOverride)
        return largeFileQuestionOverride(mebibytes);
    QMessageBox box(QMessageBox::Warning, L::string(QStringLiteral("notes.alert.largeFile.title")),
                    L::string(QStringLiteral("notes.alert.largeFile.title")));
    box.setInformativeText(L::string(QStringLiteral("notes.alert.largeFile.body")).arg(mebibytes));
    QPushButton* confirm = box.addButton(L::string(QStringLiteral("notes.alert.largeFile.confirm")), QMessageBox::AcceptRole);
    box.addButton(L::string(QStringLiteral("notes.alert.cancel")), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == confirm;
}

qint64 TabController::mebibytesShown(qint64 byteSize) { return qint64(std::round(double(byteSize) / 1048576.0)); }

void TabController::presentOpenFailure(const QString& message)
{
    if (openFailureOverride) {
        openFailureOverride(message);
        return;
    }
    QMessageBox box(QMessageBox::Warning, L::string(QStringLiteral("notes.alert.openFailed.title")),
                    L::string(QStringLiteral("notes.alert.openFailed.title")));
    box.setInformativeText(message);
    box.addButton(L::string(QStringLiteral("notes.alert.ok")), QMessageBox::AcceptRole);
    box.exec();
}

int TabController::nextUntitledNumber(const NoteWindowController* excluding) const
{
    QSet<int> used;
    for (const NoteWindowController* controller : controllers)
        if (controller != excluding && !controller->storedNote.fileURL)
            used.insert(controller->untitledNumber());
    int number = 1;
    while (used.contains(number))
        ++number;
    return number;
}

NoteWindowController* TabController::makeController(notes::TextDocument document,
                                                    const NoteWindowController::Placement& placement,
                                                    QUuid windowIdentity, std::optional<QRect> frame)
{
    auto* controller = new NoteWindowController(std::move(document), settings, rerur, findOptions,
                                                !placement.newWindow, windowIdentity);
    if (frame && controller->window())
        controller->window()->setFrame(*frame);
    controller->tabs = this;
    QPointer<NoteWindowController> weak(controller);
    controller->onFindOptionsChange = [this, weak](const notes::FindOptions& options) {
        if (!weak || options == findOptions)
            return;
        findOptions = options;
        for (NoteWindowController* other : std::as_const(controllers))
            if (other != weak)
                other->apply(options);
        if (onFindOptionsChange)
            onFindOptionsChange(options);
    };
    controllers.append(controller);
    controller->setUntitledNumber(nextUntitledNumber(controller));
    TabbedWindow* window = controller->window();
    if (placement.newWindow) {
        if (window) {
            window->orderFront();
            window->setTabbingMode(TabbedWindow::TabbingMode::preferred);
            if (WindowTabGroup* group = window->tabGroup(); group && !group->isTabBarVisible())
                group->toggleTabBar();
        }
    } else if (window) {
        if (placement.near) {
            placement.near->addTabbedWindow(window, TabbedWindow::Ordering::above);
        } else {
            for (NoteWindowController* other : std::as_const(controllers))
                if (other != controller) {
                    if (other->window())
                        other->window()->addTabbedWindow(window, TabbedWindow::Ordering::above);
                    break;
                }
        }
        for (NoteWindowController* each : std::as_const(controllers))
            each->refreshTabAccessory();
    }
    Q_EMIT controllerAdded(controller);
    return controller;
}

NoteWindowController* TabController::newBlank(const NoteWindowController::Placement& placement)
{
    auto document = notes::TextDocument::newDocument(QUuid::createUuid(), settings.newFileEncoding,
                                                     settings.newFileLineEnding, settings.writesThroughByDefault);
    NoteWindowController* controller = makeController(std::move(document), placement, QUuid::createUuid(), std::nullopt);
    if (TabbedWindow* window = controller->window()) {
        window->makeKeyAndOrderFront();
        controller->editor->textView()->setFocus();
    }
    return controller;
}

void TabController::bringToFront(const QString& path)
{
    for (NoteWindowController* controller : std::as_const(controllers)) {
        if (controller->storedNote.fileURL != path)
            continue;
        if (controller->window())
            controller->window()->makeKeyAndOrderFront();
        if (onFileAdopted)
            onFileAdopted(path);
        return;
    }
}

NoteWindowController* TabController::activeController() const
{
    for (NoteWindowController* controller : controllers)
        if (controller->window() && controller->window()->isKeyWindow())
            return controller;
    return controllers.isEmpty() ? nullptr : controllers.first();
}

} // namespace qv::notesapp
