#include "NotesApp/TabController.h"

#include <QPointer>

#include "NotesApp/DraftFailureNotice.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NotesTextView.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {

void TabController::persistDraft(NoteWindowController* controller)
{
    reorderFromTabGroups();
    const qsizetype index = m_controllers.indexOf(controller);
    if (index < 0)
        return;
    const QUuid windowID = draftWindowID(controller);
    const notes::TextDocument& document = controller->document();
    const NotesTextView* view = controller->editor()->textView();
    const qsizetype length = view->utf16Length() + view->unitsToArrive();
    // Measured before the text is copied out of the editor: a draft over the limit is never written.
    if ((document.isDirty || !document.fileURL) && length > notes::DraftStore::maxDraftLength) {
        if (m_isTerminating) {
            // A quit must end: a text that can never be kept as a draft does not hold it up.
            qCWarning(lcNotes).noquote() << QStringLiteral(
                                                "rascunho grande demais abandonado no encerramento: %1 (%2 unidades)")
                                                .arg(document.draftID.toString(QUuid::WithoutBraces))
                                                .arg(length);
        } else {
            m_drafts->refuseTooLarge();
        }
    } else {
        m_drafts->save(controller->note(), index, m_services.clock(), std::nullopt, windowID);
    }
    m_persistedWindowIDs.insert(controller, windowID);
}

void TabController::persistReadDraft(NoteWindowController* controller, const notes::TextDocument& document)
{
    if (m_settledDrafts.contains(controller))
        return;
    reorderFromTabGroups();
    const qsizetype index = m_controllers.indexOf(controller);
    if (index < 0)
        return;
    const QUuid windowID = draftWindowID(controller);
    // Typing during the read may have taken the text past the limit: the store refuses it and says so.
    m_drafts->save(document, index, m_services.clock(), std::nullopt, windowID);
    m_persistedWindowIDs.insert(controller, windowID);
}

std::optional<QUuid> TabController::persistedWindowID(const NoteWindowController* controller) const
{
    if (const auto it = m_persistedWindowIDs.constFind(controller); it != m_persistedWindowIDs.constEnd())
        return *it;
    return std::nullopt;
}

void TabController::retireDraft(NoteWindowController* controller)
{
    reorderFromTabGroups();
    qsizetype index = m_controllers.indexOf(controller);
    if (index < 0)
        index = m_controllers.size();
    m_drafts->retire(controller->note(), index, m_services.clock(), draftWindowID(controller));
}

void TabController::remove(NoteWindowController* controller)
{
    if (!m_controllers.removeOne(controller))
        return;
    m_closingWindowIDs.remove(controller);
    m_persistedWindowIDs.remove(controller);
    m_settledDrafts.remove(controller);
    for (NoteWindowController* each : std::as_const(m_controllers))
        if (TabbedWindow* window = each->window())
            if (WindowTabGroup* group = window->tabGroup(); group && !group->isTabBarVisible())
                group->toggleTabBar();
    for (NoteWindowController* each : std::as_const(m_controllers))
        each->refreshTabAccessory();
    for (NoteWindowController* each : QList<NoteWindowController*>(m_controllers)) {
        if (!each->document().isDirty && !each->document().fileURL)
            continue;
        if (std::optional<QUuid>(draftWindowID(each)) != persistedWindowID(each))
            persistDraft(each);
    }
    if (const auto pending = controller->pendingWrite()) {
        QFuture<NoteWindowController::WriteResult> write = *pending;
        m_closingWrites.append(write);
        whenFinished(write, this, [this](const std::optional<NoteWindowController::WriteResult>& message) {
            if (message && *message)
                presentWriteFailure(**message);
            // Every finished write can go; each one's own watcher reports it.
            m_closingWrites.removeIf([](const auto& each) { return each.isFinished(); });
        });
    }
}

void TabController::presentWriteFailure(const QString& message)
{
    if (NoteWindowController* active = activeController();
        active && active->present(message, QStringLiteral("notes.alert.saveFailed.title")))
        return;
    m_services.questions->alert(nullptr, message, QStringLiteral("notes.alert.saveFailed.title"));
}

void TabController::announceDraftFailure(const notes::DraftError& error)
{
    const QString description = notes::localizedDescription(error);
    const WallClock::time_point now = m_services.clock();
    if (isDraftFailureSheetUp() && m_draftFailureSheetDescription == description)
        return;
    if (!m_isTerminating)
        if (const auto it = m_draftFailuresAnnouncedAt.constFind(description);
            it != m_draftFailuresAnnouncedAt.constEnd() && now - *it < std::chrono::seconds(60))
            return;
    NoteWindowController* active = activeController();
    QWidget* content = active && active->window() ? active->window()->contentWidget() : nullptr;
    if (!content)
        return;
    const QString body = L::string(QStringLiteral("notes.alert.draftFailed.body")).arg(description);
    // A notice in the window rather than a question: a question would take the keys the user is typing.
    DraftFailureNotice* notice = DraftFailureNotice::showIn(content, body);
    connect(notice, &DraftFailureNotice::dismissed, this, &TabController::draftFailureDismissed, Qt::UniqueConnection);
    m_draftFailureHost = active;
    m_draftFailureSheetDescription = description;
    m_draftFailuresAnnouncedAt.insert(description, now);
}

void TabController::draftFailureDismissed()
{
    m_draftFailureSheetDescription.reset();
    m_draftFailureHost = nullptr;
}

bool TabController::isDraftFailureSheetUp() const
{
    if (!m_draftFailureSheetDescription || !m_draftFailureHost)
        return false;
    TabbedWindow* window = m_draftFailureHost->window();
    const DraftFailureNotice* notice = window ? DraftFailureNotice::of(window->contentWidget()) : nullptr;
    return notice && !notice->isHidden()
           && (window->tabGroup() && (window->tabGroup()->isVisible() || window->isMiniaturized()));
}

void TabController::start()
{
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(m_services.autosaveInterval);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer.get(), &QTimer::timeout, this, [this] {
        const SteadyClock::time_point now = m_services.steadyClock();
        for (NoteWindowController* controller : QList<NoteWindowController*>(m_controllers))
            controller->flushAutosaveIfDue(now);
    });
    m_timer->start();
}

void TabController::apply(const notes::NotesSettings& newSettings)
{
    m_settings = newSettings;
    m_drafts->setOrphanRetentionDays(newSettings.orphanRetentionDays);
    m_drafts->setKeepsOrphanDrafts(newSettings.keepsOrphanDrafts);
    for (NoteWindowController* controller : std::as_const(m_controllers))
        controller->apply(newSettings);
}

void TabController::apply(const RerurPreferences& suite)
{
    m_rerur = suite;
    for (NoteWindowController* controller : std::as_const(m_controllers))
        controller->apply(suite);
}

void TabController::apply(const notes::FindOptions& options)
{
    if (options == m_findOptions)
        return;
    m_findOptions = options;
    for (NoteWindowController* controller : std::as_const(m_controllers))
        controller->apply(options);
}

}  // namespace qv::notesapp
