#include "Snap/SnapPaneModel.h"

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/SystemSettingControlling.h"
#include "Snap/LayoutStore.h"

namespace qv::snap {

namespace {

QString describe(SystemSettingError error)
{
    return error == SystemSettingError::notPermitted ? QStringLiteral("notPermitted")
                                                     : QStringLiteral("originalUnavailable");
}

}  // namespace

SnapPaneModel::SnapPaneModel(const SnapSettings& settings, SettingsStore& store, LayoutStore& layoutStore,
                             SystemSettingControlling* systemSettings, QObject* parent)
    : QObject(parent), m_settings(settings), m_selection(layoutStore.all(), settings.enabledLayoutIDs), m_store(store),
      m_layoutStore(layoutStore), m_systemSettings(systemSettings)
{
}

void SnapPaneModel::setSettings(const SnapSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

void SnapPaneModel::setSelection(const LayoutSelectionModel& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void SnapPaneModel::setEditing(const std::optional<EditorTarget>& editing)
{
    m_editing = editing;
    Q_EMIT editingChanged();
}

void SnapPaneModel::setTilingApplyFailed(bool failed)
{
    if (failed == m_tilingApplyFailed)
        return;
    m_tilingApplyFailed = failed;
    Q_EMIT tilingApplyFailedChanged();
}

void SnapPaneModel::setSystemError(const std::optional<QString>& error)
{
    if (error == m_systemError)
        return;
    m_systemError = error;
    Q_EMIT systemErrorChanged();
}

void SnapPaneModel::update(const std::function<void(SnapSettings&)>& change)
{
    SnapSettings copy = m_settings;
    // The selection decides which layouts are offered and in which order.
    copy.enabledLayoutIDs = m_selection.enabledIDs();
    if (change)
        change(copy);
    write(copy);
}

void SnapPaneModel::save()
{
    update({});
}

void SnapPaneModel::write(const SnapSettings& record)
{
    // A refused write is logged by the store; the refresh shows what is stored.
    (void)m_store.save(record.validated(), SnapSettings::key());
    refresh();
}

void SnapPaneModel::refresh()
{
    const SnapSettings stored = m_store.load(SnapSettings::key(), SnapSettings{}).validated();
    setSettings(stored);
    setSelection(LayoutSelectionModel(m_layoutStore.all(), stored.enabledLayoutIDs));
}

void SnapPaneModel::toggle(const QString& id)
{
    const bool changed = m_selection.toggle(id);
    Q_EMIT selectionChanged();
    if (changed)
        save();
}

void SnapPaneModel::moveRows(const QSet<qsizetype>& rows, qsizetype offset)
{
    if (rows.isEmpty())
        return;
    const qsizetype from = *std::min_element(rows.begin(), rows.end());
    m_selection.move(from, from < offset ? offset - 1 : offset);
    Q_EMIT selectionChanged();
    save();
}

void SnapPaneModel::openEditor(const std::optional<Layout>& layout)
{
    if (!layout) {
        setEditing(EditorTarget{QUuid::createUuid(), std::nullopt, EditorState(Grid{2, 1}), QString()});
        return;
    }
    if (layout->isFactory)
        return;
    auto state = EditorState::from(*layout);
    if (!state)
        return;
    // A custom layout keeps the name its user gave in `nameKey`.
    setEditing(EditorTarget{QUuid::createUuid(), layout->id, std::move(*state), layout->nameKey});
}

void SnapPaneModel::duplicate(const Layout& layout)
{
    auto state = EditorState::from(layout);
    if (!state)
        return;
    const QString name = layout.isFactory ? L::string(layout.nameKey) : layout.nameKey;
    setEditing(EditorTarget{QUuid::createUuid(), std::nullopt, std::move(*state), name});
}

void SnapPaneModel::saveEdited(const Layout& layout)
{
    setEditing(std::nullopt);
    // A refusal is the store's, already logged; the refresh shows what is stored.
    (void)m_layoutStore.save(layout);
    refresh();
}

void SnapPaneModel::cancelEditing()
{
    setEditing(std::nullopt);
}

void SnapPaneModel::deleteCustom(const QString& id)
{
    const QList<Layout> stored = m_layoutStore.custom();
    if (std::none_of(stored.begin(), stored.end(), [&id](const Layout& l) { return l.id == id; }))
        return;
    SnapSettings record = m_settings;
    record.enabledLayoutIDs = m_selection.enabledIDs();
    record.enabledLayoutIDs.removeAll(id);
    record.customLayouts.removeIf([&id](const Layout& l) { return l.id == id; });
    write(record);
}

void SnapPaneModel::toggleTiling()
{
    if (!m_systemSettings)
        return;
    setSystemError(std::nullopt);
    const SystemSetting& setting = SystemSetting::nativeTiling();
    const auto result =
        m_systemSettings->isApplied(setting) ? m_systemSettings->restore(setting) : m_systemSettings->apply(setting);
    if (!result)
        setSystemError(describe(result.error()));
}

}  // namespace qv::snap

#include "moc_SnapPaneModel.cpp"
