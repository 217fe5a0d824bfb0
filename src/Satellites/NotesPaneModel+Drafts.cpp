// The text-editor pane model's edits and its kept-drafts list; the members and the reload are in
// SatellitePaneModels.cpp.
#include <QFutureWatcher>

#include "NotesCore/DraftStore.h"
#include "Satellites/NotesModule.h"
#include "Satellites/RetainedDraftsWatch.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites {

NotesPaneModel::~NotesPaneModel() = default;

void NotesPaneModel::update(const std::function<void(notes::NotesSettings&)>& change)
{
    NotesModule* owner = module();
    if (!owner)
        return;
    notes::NotesSettings copy = m_settings;
    change(copy);
    // A refused store is logged by the settings store; the pane then shows the stored value again.
    (void)owner->persist(copy);
}

void NotesPaneModel::loadRetainedDrafts()
{
    reloadRetainedDrafts();
    startWatchingDrafts();
}

void NotesPaneModel::reloadRetainedDrafts()
{
    const quint64 generation = ++m_draftsGeneration;
    NotesModule* owner = module();
    if (!owner) {
        setRetainedDrafts({});
        Q_EMIT retainedDraftsLoaded();
        return;
    }
    auto* watcher = new QFutureWatcher<QList<notes::RetainedDraft>>(this);
    connect(watcher, &QFutureWatcher<QList<notes::RetainedDraft>>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_draftsGeneration)
            return;
        setRetainedDrafts(watcher->result());
        Q_EMIT retainedDraftsLoaded();
    });
    watcher->setFuture(owner->readRetainedDrafts());
}

void NotesPaneModel::startWatchingDrafts()
{
    NotesModule* owner = module();
    if (m_draftsWatch || !owner)
        return;
    m_draftsWatch = owner->watchDrafts([this] { reloadRetainedDrafts(); });
}

void NotesPaneModel::stopWatchingDrafts()
{
    m_draftsWatch.reset();
}

void NotesPaneModel::forgetDraft(const QUuid& id)
{
    setDraftsFailure(std::nullopt);
    if (NotesModule* owner = module())
        owner->forgetDraft(id);
    reloadRetainedDrafts();
}

void NotesPaneModel::forgetAllDrafts()
{
    setDraftsFailure(std::nullopt);
    if (NotesModule* owner = module()) {
        const QList<notes::RetainedDraft> listed = m_retainedDrafts;
        for (const notes::RetainedDraft& draft : listed)
            owner->forgetDraft(draft.id);
    }
    reloadRetainedDrafts();
}

QString NotesPaneModel::draftsPath() const
{
    const NotesModule* owner = module();
    return owner ? owner->draftsDirectory() : QString();
}

}  // namespace qv::satellites
