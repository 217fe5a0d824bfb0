// The text-editor pane model's edits and its kept-drafts list; the members and the reload are in
// SatellitePaneModels.cpp.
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
    NotesModule* owner = module();
    setRetainedDrafts(owner ? owner->retainedDrafts() : QList<notes::RetainedDraft>{});
    startWatchingDrafts();
}

void NotesPaneModel::startWatchingDrafts()
{
    NotesModule* owner = module();
    if (m_draftsWatch || !owner)
        return;
    m_draftsWatch = owner->watchDrafts([this] {
        NotesModule* current = module();
        setRetainedDrafts(current ? current->retainedDrafts() : QList<notes::RetainedDraft>{});
    });
}

void NotesPaneModel::stopWatchingDrafts()
{
    m_draftsWatch.reset();
}

void NotesPaneModel::forgetDraft(const QUuid& id)
{
    setDraftsFailure(std::nullopt);
    NotesModule* owner = module();
    if (!owner) {
        setRetainedDrafts({});
        return;
    }
    owner->forgetDraft(id);
    // Listed on the storage's queue behind the removal, so the draft is gone from it once removed.
    setRetainedDrafts(owner->retainedDrafts());
}

void NotesPaneModel::forgetAllDrafts()
{
    setDraftsFailure(std::nullopt);
    NotesModule* owner = module();
    if (!owner) {
        setRetainedDrafts({});
        return;
    }
    const QList<notes::RetainedDraft> listed = m_retainedDrafts;
    for (const notes::RetainedDraft& draft : listed)
        owner->forgetDraft(draft.id);
    setRetainedDrafts(owner->retainedDrafts());
}

QString NotesPaneModel::draftsPath() const
{
    const NotesModule* owner = module();
    return owner ? owner->draftsDirectory() : QString();
}

}  // namespace qv::satellites
