#include "NotesApp/TabController.h"

#include <QMessageBox>
#include <QPointer>

#include "NotesApp/FutureWatch.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

void TabController::persistDraft(NoteWindowController* controller)
{
    reorderFromTabGroups();
    const qsizetype index = controllers.indexOf(controller);
    if (index < 0)
        return;
    const QUuid windowID = draftWindowID(controller);
    drafts->save(controller->note(), index, clock(), std::nullopt, windowID);
    controller->lastPersistedWindowID = windowID;
}

void TabController::retireDraft(NoteWindowController* controller)
{
    reorderFromTabGroups();
    qsizetype index = controllers.indexOf(controller);
    if (index < 0)
        index = controllers.size();
    drafts->retire(controller->note(), index, clock(), draftWindowID(controller));
}

void TabController::remove(NoteWindowController* controller)
{
    if (!controllers.removeOne(controller))
        return;
    for (NoteWindowController* each : std::as_const(controllers))
        if (TabbedWindow* window = each->window())
            if (WindowTabGroup* group = window->tabGroup(); group && !group->isTabBarVisible())
                group->toggleTabBar();
    for (NoteWindowController* each : std::as_const(controllers))
        each->refreshTabAccessory();
    for (NoteWindowController* each : QList<NoteWindowController*>(controllers)) {
        if (!each->storedNote.isDirty && !each->storedNote.fileURL)
            continue;
        if (std::optional<QUuid>(draftWindowID(each)) != each->lastPersistedWindowID)
            persistDraft(each);
    }
    if (controller->pendingWrite) {
        QFuture<NoteWindowController::WriteResult> write = *controller->pendingWrite;
        closingWrites.append(write);
        whenFinished(write, this, [this](const NoteWindowController::WriteResult& message) {
            if (message)
                presentWriteFailure(*message);
            // Every finished write can go; each one's own watcher reports it.
            closingWrites.removeIf([](const auto& each) { return each.isFinished(); });
        });
    }
}

void TabController::presentWriteFailure(const QString& message)
{
    if (writeFailureOverride) {
        writeFailureOverride(message);
        return;
    }
    if (NoteWindowController* active = activeController();
        active && active->present(message, QStringLiteral("notes.alert.saveFailed.title")))
        return;
    QMessageBox box(QMessageBox::Warning, L::string(QStringLiteral("notes.alert.saveFailed.title")),
                    L::string(QStringLiteral("notes.alert.saveFailed.title")));
    box.setInformativeText(message);
    box.addButton(L::string(QStringLiteral("notes.alert.ok")), QMessageBox::AcceptRole);
    box.exec();
}

void TabController::announceDraftFailure(const notes::DraftError& error)
{
    const QString description = notes::localizedDescription(error);
    const WallClock::time_point now = clock();
    if (isDraftFailureSheetUp() && draftFailureSheetDescription == description)
        return;
    if (!isTerminating)
        if (const auto it = draftFailuresAnnouncedAt.constFind(description);
            it != draftFailuresAnnouncedAt.constEnd() && now - *it < std::chrono::seconds(60))
            return;
    NoteWindowController* active = activeController();
    if (!active)
        return;
    const QString body = L::string(QStringLiteral("notes.alert.draftFailed.body")).arg(description);
    QPointer<TabController> self(this);
    const bool shown = active->present(body, QStringLiteral("notes.alert.draftFailed.title"), [self] {
        if (!self)
            return;
        self->draftFailureSheetDescription.reset();
        self->draftFailureHost = nullptr;
    });
    if (!shown)
        return;
    draftFailuresAnnouncedAt.insert(description, now);
    // A replaced alert is dismissed before `present` returns; only a sheet still on screen is remembered.
    if (active->alertOverride)
        return;
    draftFailureHost = active;
    draftFailureSheetDescription = description;
}

bool TabController::isDraftFailureSheetUp() const
{
    if (!draftFailureSheetDescription || !draftFailureHost)
        return false;
    TabbedWindow* window = draftFailureHost->window();
    return window && (window->tabGroup() && (window->tabGroup()->isVisible() || window->isMiniaturized()));
}

void TabController::start()
{
    if (timer)
        return;
    timer = std::make_unique<QTimer>();
    timer->setInterval(autosaveInterval);
    timer->setTimerType(Qt::CoarseTimer);
    QPointer<TabController> self(this);
    connect(timer.get(), &QTimer::timeout, this, [self] {
        if (!self)
            return;
        const SteadyClock::time_point now = self->steadyClock();
        for (NoteWindowController* controller : QList<NoteWindowController*>(self->controllers))
            controller->flushAutosaveIfDue(now);
    });
    timer->start();
}

void TabController::apply(const notes::NotesSettings& newSettings)
{
    settings = newSettings;
    drafts->setOrphanRetentionDays(newSettings.orphanRetentionDays);
    drafts->setKeepsOrphanDrafts(newSettings.keepsOrphanDrafts);
    for (NoteWindowController* controller : std::as_const(controllers))
        controller->apply(newSettings);
}

void TabController::apply(const RerurPreferences& suite)
{
    rerur = suite;
    for (NoteWindowController* controller : std::as_const(controllers))
        controller->apply(suite);
}

void TabController::apply(const notes::FindOptions& options)
{
    if (options == findOptions)
        return;
    findOptions = options;
    for (NoteWindowController* controller : std::as_const(controllers))
        controller->apply(options);
}

} // namespace qv::notesapp
