#include "Snap/LayoutStore.h"

#include <algorithm>

#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Snap/SnapSettings.h"

namespace qv::snap {

QList<Layout> LayoutStore::custom() const
{
    return m_settings.load(SnapSettings::key(), SnapSettings{}).validated().customLayouts;
}

QList<Layout> LayoutStore::all() const
{
    return Layout::factoryCatalog() + custom();
}

Expected<LayoutStore::Outcome, QString> LayoutStore::save(const Layout& layout)
{
    if (layout.isFactory)
        return Outcome::refused;
    SnapSettings record = m_settings.load(SnapSettings::key(), SnapSettings{});
    const auto found = std::ranges::find(record.customLayouts, layout.id, &Layout::id);
    if (found != record.customLayouts.end())
        *found = layout;
    else
        record.customLayouts.append(layout);
    if (auto saved = m_settings.save(record, SnapSettings::key()); !saved)
        return Unexpected(saved.error());
    return Outcome::saved;
}

Expected<LayoutStore::Outcome, QString> LayoutStore::remove(const QString& id)
{
    if (std::ranges::any_of(Layout::factoryCatalog(), [&](const Layout& l) { return l.id == id; }))
        return Outcome::refused;
    SnapSettings record = m_settings.load(SnapSettings::key(), SnapSettings{});
    if (record.customLayouts.removeIf([&](const Layout& l) { return l.id == id; }) == 0)
        return Outcome::refused;
    if (auto saved = m_settings.save(record, SnapSettings::key()); !saved)
        return Unexpected(saved.error());
    return Outcome::saved;
}

}  // namespace qv::snap
