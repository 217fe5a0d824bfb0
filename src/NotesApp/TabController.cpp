#include "NotesApp/TabController.h"

#include <cmath>
#include <mutex>

#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NotesTextView.h"
#include "NotesCore/LargeFileGuard.h"
#include "NotesCore/OpenRequestPolicy.h"
#include "NotesCore/TextFile.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"
#include "QuorvelleCoreUI/FilePromiseReceiving.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {

namespace {

using TextReader = decltype(TabController::Services::readText);

TabController::ReadOutcome readFile(const TextReader& reader, const QString& path, const QUuid& draftID)
{
    auto read = reader(path, draftID);
    if (!read)
        return TabController::Failed{notes::localizedDescription(read.error()), notes::readFailureReason(read.error())};
    return TabController::Opened{std::move(*read)};
}

TabController::Services withDefaults(TabController::Services services)
{
    if (!services.questions)
        services.questions = NoteQuestions::windowModal();
    if (!services.byteSizeOf)
        services.byteSizeOf = [](const QString& path) { return notes::TextFile::byteSize(path); };
    if (!services.readText)
        services.readText = [](const QString& path, const QUuid& draftID) {
            return notes::TextFile::read(path, draftID);
        };
    return services;
}

}  // namespace

TabController::TabController(std::shared_ptr<notes::DraftStore> drafts, notes::NotesSettings settings,
                             RerurPreferences suite, notes::FindOptions findOptions, Services services)
    : m_drafts(std::move(drafts)), m_services(withDefaults(std::move(services))), m_settings(std::move(settings)),
      m_rerur(std::move(suite)), m_findOptions(findOptions)
{
    if (m_drafts)
        connect(m_drafts.get(), &notes::DraftStore::errorRecorded, this,
                [this](const notes::DraftError& error) { announceDraftFailure(error); });
}

TabController::~TabController()
{
    if (m_timer)
        m_timer->stop();
    // Closing one tab's window makes another key, whose becameKey walks the list: it holds only live tabs.
    while (!m_controllers.isEmpty())
        delete m_controllers.takeFirst();
}

QFuture<TabController::ReadOutcome> TabController::startReading(const QString& path, const QUuid& draftID) const
{
    return QtConcurrent::run([reader = m_services.readText, path, draftID] { return readFile(reader, path, draftID); });
}

// The files of one open request, in the order asked for.
struct TabController::OpenBatch {
    QPointer<TabbedWindow> near;
    /// Each file's tab once shown (made for the batch, or open already).
    QList<QPointer<TabbedWindow>> shown;
    /// Whether the tab was made for the batch: only those place the files after them.
    QList<bool> made;
    /// Whether the file's read (or the decision not to read it) has ended.
    QList<bool> ended;
};

void TabController::open(const QStringList& paths, TabbedWindow* near)
{
    if (paths.isEmpty())
        return;
    if (m_restoring) {
        // After the restored tabs, which would otherwise be placed around them.
        m_opensAfterRestore.append({paths, QPointer<TabbedWindow>(near)});
        return;
    }
    auto batch = std::make_shared<OpenBatch>();
    batch->near = near;
    batch->shown.resize(paths.size());
    batch->made.fill(false, paths.size());
    batch->ended.fill(false, paths.size());
    for (qsizetype index = 0; index < paths.size(); ++index) {
        const QString& path = paths[index];
        QList<QString> open;
        for (NoteWindowController* controller : std::as_const(m_controllers))
            if (controller->document().fileURL)
                open.append(*controller->document().fileURL);
        const QList<QString> opening = m_opening.keys();
        switch (notes::OpenRequestPolicy::decide(path, open, QSet<QString>(opening.cbegin(), opening.cend()))) {
        case notes::OpenRequestPolicy::Decision::bringToFront:
            for (NoteWindowController* controller : std::as_const(m_controllers))
                if (controller->document().fileURL == path) {
                    batch->shown[index] = controller->window();
                    break;
                }
            batch->ended[index] = true;
            Q_EMIT fileAdopted(path);
            continue;
        case notes::OpenRequestPolicy::Decision::alreadyOpening:
            batch->ended[index] = true;
            continue;
        case notes::OpenRequestPolicy::Decision::read:
            break;
        }
        const QUuid draftID = m_keptUnopened.contains(path) ? m_keptUnopened.take(path) : QUuid::createUuid();
        m_opening.insert(path, draftID);
        m_openingOrder.append(path);
        const auto size = m_services.byteSizeOf(path);
        if (size && notes::LargeFileGuard::shouldWarn(*size)) {
            if (!confirmsLargeFile(*size)) {
                m_opening.remove(path);
                m_openingOrder.removeOne(path);
                batch->ended[index] = true;
                Q_EMIT openFinished(path);
                continue;
            }
        }
        whenFinished(startReading(path, draftID), this, [this, path, batch, index](std::optional<ReadOutcome> read) {
            m_opening.remove(path);
            m_openingOrder.removeOne(path);
            batch->ended[index] = true;
            if (!read) {
                activateFirstShown(*batch);
                return;
            }
            ReadOutcome outcome = std::move(*read);
            if (auto* failed = std::get_if<Failed>(&outcome)) {
                presentOpenFailure(failed->message);
            } else {
                NoteWindowController* shown = nullptr;
                for (NoteWindowController* controller : std::as_const(m_controllers))
                    if (controller->document().fileURL == path)
                        shown = controller;
                if (shown) {
                    batch->shown[index] = shown->window();
                } else {
                    shown = adopt(std::get<Opened>(std::move(outcome)).document, placementFor(*batch, index), false);
                    batch->shown[index] = shown->window();
                    batch->made[index] = true;
                }
                Q_EMIT fileAdopted(path);
            }
            activateFirstShown(*batch);
            Q_EMIT openFinished(path);
        });
    }
    activateFirstShown(*batch);
}

NoteWindowController::Placement TabController::placementFor(const OpenBatch& batch, qsizetype index)
{
    using Placement = NoteWindowController::Placement;
    for (qsizetype before = index - 1; before >= 0; --before)
        if (batch.made[before] && batch.shown[before])
            return Placement::tab(batch.shown[before]);
    // Before the batch's tabs already made: without a tab to follow they would be placed after the first of them.
    for (qsizetype after = index + 1; after < batch.shown.size(); ++after)
        if (batch.made[after] && batch.shown[after])
            return Placement::tab(batch.shown[after], TabbedWindow::Ordering::below);
    return Placement::tab(batch.near);
}

void TabController::activateFirstShown(const OpenBatch& batch)
{
    for (qsizetype index = 0; index < batch.shown.size(); ++index) {
        if (!batch.ended[index])
            return;
        TabbedWindow* window = batch.shown[index];
        if (!window)
            continue;
        // A tab made later was shown as it came; the first stays the one shown.
        window->makeKeyAndOrderFront();
        for (NoteWindowController* controller : std::as_const(m_controllers))
            if (controller->window() == window)
                controller->editor()->textView()->setFocus();
        return;
    }
}

NoteWindowController* TabController::adopt(notes::TextDocument document, const NoteWindowController::Placement& near,
                                           bool takesKey)
{
    const auto placement =
        m_settings.openTarget == notes::OpenTarget::newWindow ? NoteWindowController::Placement::makeNewWindow() : near;
    NoteWindowController* controller =
        makeController(std::move(document), placement, QUuid::createUuid(), std::nullopt);
    if (TabbedWindow* window = controller->window(); window && takesKey) {
        window->makeKeyAndOrderFront();
        controller->editor()->textView()->setFocus();
    }
    return controller;
}

void TabController::openPromised(const QList<std::shared_ptr<FilePromiseReceiver>>& receivers, TabbedWindow* near)
{
    QPointer<TabbedWindow> nearWindow(near);
    for (const auto& receiver : receivers) {
        receive(receiver, [this, nearWindow](ReadOutcome outcome) {
            if (auto* failed = std::get_if<Failed>(&outcome))
                presentOpenFailure(failed->message);
            else
                adopt(std::get<Opened>(std::move(outcome)).document, NoteWindowController::Placement::tab(nearWindow));
            Q_EMIT openFinished(QString());
        });
    }
}

void TabController::receive(std::shared_ptr<FilePromiseReceiver> receiver, std::function<void(ReadOutcome)> done)
{
    QPointer<TabController> self(this);
    FilePromiseReceiving::receive(
        std::move(receiver), QStringLiteral("quorvelle-notes-promises-"), m_promiseTimeout, this,
        [self, reader = m_services.readText, done = std::move(done)](std::optional<QString> path) {
            if (!path) {
                done(Failed{L::string(QStringLiteral("notes.alert.openFailed.promiseTimedOut"))});
                return;
            }
            // Read off the main thread; the folder goes once the text is in memory.
            const QString file = *path;
            whenFinished(runIo([file, reader](std::stop_token) {
                             ReadOutcome outcome = readFile(reader, file, QUuid::createUuid());
                             FilePromiseReceiving::discard(file);
                             if (auto* opened = std::get_if<Opened>(&outcome))
                                 opened->document = opened->document.asUntitledCopy();
                             return outcome;
                         }).future(),
                         self.data(), [done](std::optional<ReadOutcome> outcome) {
                             // A read that ended without a result opened nothing; the caller still hears of it.
                             done(outcome
                                      ? std::move(*outcome)
                                      : ReadOutcome(Failed{L::string(QStringLiteral("notes.alert.openFailed.title"))}));
                         });
        });
}

bool TabController::confirmsLargeFile(qint64 byteSize)
{
    return m_services.questions->confirmOpeningLargeFile(mebibytesShown(byteSize));
}

qint64 TabController::mebibytesShown(qint64 byteSize)
{
    return qint64(std::round(double(byteSize) / 1048576.0));
}

void TabController::presentOpenFailure(const QString& message)
{
    m_services.questions->alert(nullptr, message, QStringLiteral("notes.alert.openFailed.title"));
}

int TabController::nextUntitledNumber(const NoteWindowController* excluding) const
{
    QSet<int> used;
    for (const NoteWindowController* controller : m_controllers)
        if (controller != excluding && !controller->document().fileURL)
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
    NoteWindowController::Services services;
    services.questions = m_services.questions;
    services.steadyClock = m_services.steadyClock;
    services.wordCountDelay = m_services.wordCountDelay;
    services.openFiles = [self = QPointer<TabController>(this)] { return self ? self->openFiles() : QStringList(); };
    auto* controller = new NoteWindowController(std::move(document), m_settings, m_rerur, m_findOptions,
                                                !placement.newWindow, windowIdentity, std::move(services));
    if (frame && controller->window())
        controller->window()->setFrame(*frame);
    connectTab(controller);
    m_controllers.append(controller);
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
            placement.near->addTabbedWindow(window, placement.ordering);
        } else {
            for (NoteWindowController* other : std::as_const(m_controllers))
                if (other != controller) {
                    if (other->window())
                        other->window()->addTabbedWindow(window, TabbedWindow::Ordering::above);
                    break;
                }
        }
        for (NoteWindowController* each : std::as_const(m_controllers))
            each->refreshTabAccessory();
    }
    Q_EMIT controllerAdded(controller);
    return controller;
}

NoteWindowController* TabController::newBlank(const NoteWindowController::Placement& placement)
{
    auto document = notes::TextDocument::newDocument(QUuid::createUuid(), m_settings.newFileEncoding,
                                                     m_settings.newFileLineEnding, m_settings.writesThroughByDefault);
    NoteWindowController* controller =
        makeController(std::move(document), placement, QUuid::createUuid(), std::nullopt);
    if (TabbedWindow* window = controller->window()) {
        window->makeKeyAndOrderFront();
        controller->editor()->textView()->setFocus();
    }
    return controller;
}

void TabController::bringToFront(const QString& path)
{
    for (NoteWindowController* controller : std::as_const(m_controllers)) {
        if (controller->document().fileURL != path)
            continue;
        if (controller->window())
            controller->window()->makeKeyAndOrderFront();
        Q_EMIT fileAdopted(path);
        return;
    }
}

NoteWindowController* TabController::activeController() const
{
    for (NoteWindowController* controller : m_controllers)
        if (controller->window() && controller->window()->isKeyWindow())
            return controller;
    return m_controllers.isEmpty() ? nullptr : m_controllers.first();
}

void TabController::connectTab(NoteWindowController* controller)
{
    connect(controller, &NoteWindowController::draftChanged, this, [this, controller] { persistDraft(controller); });
    connect(controller, &NoteWindowController::draftRead, this,
            [this, controller](const notes::TextDocument& document) { persistReadDraft(controller, document); });
    connect(controller, &NoteWindowController::fileAdopted, this, &TabController::fileAdopted);
    connect(controller, &NoteWindowController::findOptionsChanged, this,
            [this, controller](const notes::FindOptions& options) {
                if (options == m_findOptions)
                    return;
                m_findOptions = options;
                for (NoteWindowController* other : std::as_const(m_controllers))
                    if (other != controller)
                        other->apply(options);
                Q_EMIT findOptionsChanged(options);
            });
    connect(controller, &NoteWindowController::settingsChangeRequested, this,
            [this](const notes::NotesSettings& settings) {
                QPointer<TabController> self(this);
                apply(settings);
                if (self)
                    Q_EMIT settingsChanged(settings);
            });
    connect(controller, &NoteWindowController::filesDropped, this, [this, controller](const QStringList& paths) {
        for (const QString& path : paths)
            open(path, controller->window());
    });
    connect(controller, &NoteWindowController::filePromisesDropped, this,
            [this, controller](const QList<std::shared_ptr<FilePromiseReceiver>>& receivers) {
                openPromised(receivers, controller->window());
            });
    connect(controller, &NoteWindowController::closeStarting, this,
            [this, controller] { captureWindowID(controller); });
    connect(controller, &NoteWindowController::closed, this,
            [this, controller](notes::TabClosePolicy::Disposition disposition, bool carriedOut) {
                if (!carriedOut)
                    carryOut(controller, disposition);
                QTimer::singleShot(0, this, [this, tab = QPointer<NoteWindowController>(controller)] {
                    if (tab)
                        remove(tab);
                });
            });
    connect(controller, &NoteWindowController::becameKey, this, [this] {
        for (NoteWindowController* each : std::as_const(m_controllers))
            each->refreshTabAccessory();
    });
}

void TabController::carryOut(NoteWindowController* controller, notes::TabClosePolicy::Disposition disposition)
{
    using Disposition = notes::TabClosePolicy::Disposition;
    switch (disposition) {
    case Disposition::keepLive:
        persistDraft(controller);
        break;
    case Disposition::markClosed:
        retireDraft(controller);
        m_settledDrafts.insert(controller);
        break;
    case Disposition::discard:
        m_settledDrafts.insert(controller);
        m_drafts->discard(controller->document().draftID);
        break;
    case Disposition::ask:
        break;
    }
}

QStringList TabController::openFiles() const
{
    QStringList files;
    for (const NoteWindowController* each : m_controllers) {
        if (each->document().fileURL)
            files << *each->document().fileURL;
    }
    return files;
}

}  // namespace qv::notesapp

#include "moc_TabController.cpp"
