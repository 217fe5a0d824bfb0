#include "NotesApp/TabController.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QFileInfo>

#include "NotesApp/DraftFailureNotice.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/VisibleControls.h"
#include "NotesCore/DraftRecord.h"
#include "NotesCore/NotesWindowLayout.h"
#include "NotesCore/TextFileError.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/ControlPictures.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {

void TabController::restoreOrCreate(std::optional<notes::StartupBehavior> behavior,
                                    const std::optional<SatelliteWindowSession>& layout)
{
    // Once: the drafts are taken up by the first restore, and a second would make their tabs again.
    if (m_restoring)
        return;
    const WallClock::time_point now = m_services.clock();
    const notes::DraftStore::Launch launch =
        m_drafts->pruneAndLaunch(behavior.value_or(m_settings.startupBehavior), now);
    const QList<notes::DraftRecord>& records = launch.reopened;
    // A tab whose file has gone keeps its draft, within the retention, for when the file is back.
    auto unopened = std::make_shared<QList<UnopenedFile>>();
    for (const notes::DraftRecord& record : launch.unavailable)
        if (record.fileURL)
            unopened->append({*record.fileURL, notes::missingFileReason()});
    if (records.isEmpty()) {
        newBlank(NoteWindowController::Placement::tab(nullptr));
        Q_EMIT restored();
        announceReopenFailures(*unopened);
        return;
    }
    // A clean tab's file is read again, as large as it may be: on workers, all at once, the tabs made when the last
    // read ends.
    QList<std::pair<const notes::DraftRecord*, QFuture<ReadOutcome>>> reads;
    for (const notes::DraftRecord& record : records)
        if (!record.isDirty && record.fileURL)
            reads.append({&record, startReading(*record.fileURL, record.id)});
    if (reads.isEmpty()) {
        makeRestoredTabs(records, layout, {});
        announceReopenFailures(*unopened);
        return;
    }
    m_restoring = true;
    auto readFiles = std::make_shared<QHash<QUuid, notes::TextDocument>>();
    auto remaining = std::make_shared<qsizetype>(reads.size());
    auto failedReads = std::make_shared<QHash<QUuid, UnopenedFile>>();
    for (const auto& [record, future] : std::as_const(reads))
        whenFinished(future, this,
                     [this, id = record->id, path = *record->fileURL, records, layout, readFiles, remaining,
                      failedReads, unopened](std::optional<ReadOutcome> outcome) {
                         if (outcome) {
                             if (auto* opened = std::get_if<Opened>(&*outcome))
                                 readFiles->insert(id, std::move(opened->document));
                             else if (auto* failed = std::get_if<Failed>(&*outcome))
                                 failedReads->insert(id, {path, failed->reason});
                         }
                         if (--*remaining > 0)
                             return;
                         m_restoring = false;
                         makeRestoredTabs(records, layout, *readFiles);
                         // Named in the tabs' order rather than as their reads ended.
                         for (const notes::DraftRecord& each : records)
                             if (const auto failed = failedReads->constFind(each.id); failed != failedReads->constEnd())
                                 unopened->append(*failed);
                         announceReopenFailures(*unopened);
                         for (const auto& [paths, near] : std::exchange(m_opensAfterRestore, {}))
                             open(paths, near);
                     });
}

void TabController::announceReopenFailures(const QList<UnopenedFile>& files)
{
    if (files.isEmpty())
        return;
    Q_EMIT reopenFailed(files);
    QStringList lines;
    for (const UnopenedFile& file : files)
        lines << L::string(QStringLiteral("notes.reopenFailed.item"))
                     .arg(ControlPictures::onOneLine(FileNameCodec::displayed(QFileInfo(file.path).fileName())),
                          file.reason);
    NoteWindowController* active = activeController();
    QWidget* content = active && active->window() ? active->window()->contentWidget() : nullptr;
    if (!content)
        return;
    // A notice rather than a question per file: the restored tabs stay free to type in.
    DraftFailureNotice::showIn(content, lines.join(u'\n'), DraftFailureNotice::Kind::reopen);
}

void TabController::makeRestoredTabs(const QList<notes::DraftRecord>& records,
                                     const std::optional<SatelliteWindowSession>& layout,
                                     const QHash<QUuid, notes::TextDocument>& readFiles)
{
    NoteWindowController* toActivate = nullptr;
    bool madeAny = false;
    for (const QList<notes::DraftRecord>& group : notes::DraftRecord::windowGroups(records)) {
        QList<QUuid> ids;
        for (const notes::DraftRecord& record : group)
            ids.append(record.id);
        const notes::NotesWindowLayout::Placement placement = notes::NotesWindowLayout::placement(ids, layout);
        const std::optional<QRect> frame =
            placement.frame ? std::optional<QRect>(placement.frame->toRect()) : std::nullopt;
        QList<TabbedWindow*> windows;
        TabbedWindow* previous = nullptr;
        NoteWindowController* selected = nullptr;
        for (const notes::DraftRecord& record : group) {
            std::optional<notes::TextDocument> document;
            if (record.isDirty) {
                document = record.document();
            } else if (const auto read = readFiles.constFind(record.id); read != readFiles.constEnd()) {
                document = *read;
            } else {
                continue;
            }
            NoteWindowController* controller =
                makeController(std::move(*document),
                               previous ? NoteWindowController::Placement::tab(previous)
                                        : NoteWindowController::Placement::makeNewWindow(),
                               record.windowID.value_or(QUuid::createUuid()), frame);
            madeAny = true;
            if (record.windowID)
                m_persistedWindowIDs.insert(controller, *record.windowID);
            if (record.isDirty && controller->document().fileURL)
                controller->setDiskStamp(
                    FileStamp::baseline(record.updatedAt, FileStamp::read(*controller->document().fileURL)));
            if (placement.selectedDraftID && record.id == *placement.selectedDraftID)
                selected = controller;
            if (TabbedWindow* window = controller->window()) {
                windows.append(window);
                previous = window;
            }
        }
        settle(windows, frame, selected ? selected->window() : nullptr);
        if (!toActivate && selected)
            toActivate = selected;
    }
    if (!madeAny) {
        newBlank(NoteWindowController::Placement::tab(nullptr));
        Q_EMIT restored();
        return;
    }
    if (!toActivate)
        toActivate = m_controllers.first();
    if (TabbedWindow* window = toActivate->window()) {
        window->makeKeyAndOrderFront();
        toActivate->editor()->textView()->setFocus();
    }
    Q_EMIT restored();
}

void TabController::settle(const QList<TabbedWindow*>& windows, std::optional<QRect> frame, TabbedWindow* selected)
{
    if (selected)
        if (WindowTabGroup* group = selected->tabGroup(); group && group->selectedWindow() != selected)
            group->setSelectedWindow(selected);
    if (frame)
        for (TabbedWindow* window : windows)
            if (window->frame() != *frame)
                window->setFrame(*frame);
}

SatelliteWindowSession TabController::windowSession()
{
    reorderFromTabGroups();
    QList<const WindowTabGroup*> keys;
    QList<notes::NotesWindowLayout::Tab> tabs;
    for (NoteWindowController* controller : std::as_const(m_controllers)) {
        TabbedWindow* window = controller->window();
        if (!window)
            continue;
        const WindowTabGroup* group = window->tabGroup();
        qsizetype key = keys.indexOf(group);
        if (key < 0) {
            keys.append(group);
            key = keys.size() - 1;
        }
        const bool isSelected = !group || !group->selectedWindow() || group->selectedWindow() == window;
        tabs.append(
            {controller->document().draftID, controller->document().fileURL, QRectF(window->frame()), key, isSelected});
    }
    return notes::NotesWindowLayout::session(tabs, m_services.clock());
}

void TabController::reorderFromTabGroups()
{
    QHash<const WindowTabGroup*, int> groupNumbers;
    QHash<const NoteWindowController*, std::pair<int, qsizetype>> positions;
    for (NoteWindowController* controller : std::as_const(m_controllers)) {
        TabbedWindow* window = controller->window();
        const WindowTabGroup* group = window ? window->tabGroup() : nullptr;
        if (!group)
            continue;
        const qsizetype index = group->indexOf(window);
        if (index < 0)
            continue;
        if (!groupNumbers.contains(group))
            groupNumbers.insert(group, int(groupNumbers.size()));
        positions.insert(controller, {groupNumbers.value(group), index});
    }
    if (positions.size() != m_controllers.size())
        return;
    std::stable_sort(m_controllers.begin(), m_controllers.end(),
                     [&](const NoteWindowController* a, const NoteWindowController* b) {
                         return positions.value(a) < positions.value(b);
                     });
}

std::optional<QUuid> TabController::groupFirstIdentity(NoteWindowController* controller) const
{
    TabbedWindow* window = controller->window();
    const WindowTabGroup* group = window ? window->tabGroup() : nullptr;
    if (!group || group->windows().isEmpty())
        return std::nullopt;
    const TabbedWindow* first = group->windows().first();
    for (const NoteWindowController* each : m_controllers)
        if (each->window() == first)
            return each->windowIdentity();
    return std::nullopt;
}

QUuid TabController::draftWindowID(NoteWindowController* controller) const
{
    std::optional<QUuid> closing;
    if (const auto it = m_closingWindowIDs.constFind(controller); it != m_closingWindowIDs.constEnd())
        closing = *it;
    return notes::DraftRecord::windowIdentity(closing, groupFirstIdentity(controller), controller->windowIdentity());
}

void TabController::captureWindowID(NoteWindowController* controller)
{
    m_closingWindowIDs.insert(controller, draftWindowID(controller));
}

}  // namespace qv::notesapp
