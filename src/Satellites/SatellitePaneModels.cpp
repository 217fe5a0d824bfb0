#include "Satellites/SatellitePaneModels.h"

#include <algorithm>

#include "Satellites/ExplorerModule.h"
#include "Satellites/NotesModule.h"
#include "Satellites/PaintModule.h"

namespace qv::satellites {

namespace {

template <class T, class Signal>
void assign(T& member, const T& value, QObject* model, Signal signal)
{
    if (member == value)
        return;
    member = value;
    (static_cast<typename QtPrivate::FunctionPointer<Signal>::Object*>(model)->*signal)();
}

}  // namespace

ExplorerPaneModel::ExplorerPaneModel(explorer::ExplorerSettings settings, RerurPreferences suite,
                                     explorer::TrashAccessStatus trashAccess, ExplorerModule* module)
    : m_settings(std::move(settings))
    , m_rerur(std::move(suite))
    , m_trashAccess(trashAccess)
    , m_module(module)
{
}

void ExplorerPaneModel::setSettings(const explorer::ExplorerSettings& settings)
{
    assign(m_settings, settings, this, &ExplorerPaneModel::settingsChanged);
}

void ExplorerPaneModel::setRerur(const RerurPreferences& rerur)
{
    assign(m_rerur, rerur, this, &ExplorerPaneModel::rerurChanged);
}

void ExplorerPaneModel::setTrashAccess(explorer::TrashAccessStatus status)
{
    assign(m_trashAccess, status, this, &ExplorerPaneModel::trashAccessChanged);
}

void ExplorerPaneModel::setHasTrashFolder(bool has)
{
    assign(m_hasTrashFolder, has, this, &ExplorerPaneModel::trashAccessChanged);
}

ExplorerModule* ExplorerPaneModel::module() const
{
    return static_cast<ExplorerModule*>(m_module.data());
}

NotesPaneModel::NotesPaneModel(notes::NotesSettings settings, RerurPreferences suite, QStringList fontChoices,
                               NotesModule* module)
    : m_settings(std::move(settings))
    , m_rerur(std::move(suite))
    , m_fontChoices(withFont(std::move(fontChoices), m_settings.fontName))
    , m_module(module)
{
}

void NotesPaneModel::setRetainedDrafts(const QList<notes::RetainedDraft>& drafts)
{
    assign(m_retainedDrafts, drafts, this, &NotesPaneModel::retainedDraftsChanged);
}

void NotesPaneModel::setDraftsFailure(const std::optional<QString>& failure)
{
    assign(m_draftsFailure, failure, this, &NotesPaneModel::draftsFailureChanged);
}

NotesModule* NotesPaneModel::module() const
{
    return static_cast<NotesModule*>(m_module.data());
}

void NotesPaneModel::reload(const notes::NotesSettings& settings, const RerurPreferences& suite)
{
    assign(m_settings, settings, this, &NotesPaneModel::settingsChanged);
    assign(m_rerur, suite, this, &NotesPaneModel::rerurChanged);
    if (!m_fontChoices.contains(settings.fontName)) {
        m_fontChoices = withFont(m_fontChoices, settings.fontName);
        Q_EMIT fontChoicesChanged();
    }
}

QStringList NotesPaneModel::withFont(QStringList names, const QString& name)
{
    if (!names.contains(name))
        names.append(name);
    names.removeDuplicates();
    // Code points of the composed forms: UTF-16 order would put characters beyond the basic plane too early.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const auto x = a.normalized(QString::NormalizationForm_C).toUcs4();
        const auto y = b.normalized(QString::NormalizationForm_C).toUcs4();
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    });
    return names;
}

PaintPaneModel::PaintPaneModel(paint::PaintSettings settings, RerurPreferences suite, PaintModule* module)
    : m_settings(std::move(settings))
    , m_rerur(std::move(suite))
    , m_module(module)
{
}

void PaintPaneModel::setSettings(const paint::PaintSettings& settings)
{
    assign(m_settings, settings, this, &PaintPaneModel::settingsChanged);
}

void PaintPaneModel::setRerur(const RerurPreferences& rerur)
{
    assign(m_rerur, rerur, this, &PaintPaneModel::rerurChanged);
}

PaintModule* PaintPaneModel::module() const
{
    return static_cast<PaintModule*>(m_module.data());
}

}  // namespace qv::satellites

#include "moc_SatellitePaneModels.cpp"
