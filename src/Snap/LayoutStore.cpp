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

namespace {

bool isBuiltInLayoutID(const QString& id)
{
    return std::ranges::any_of(Layout::factoryCatalog(), [&](const Layout& l) { return l.id == id; });
}

}  // namespace

Expected<LayoutStore::Outcome, QString> LayoutStore::save(const Layout& layout)
{
    // A custom layout under a built-in identifier would be listed beside the built-in one and never told apart.
    if (layout.isFactory || isBuiltInLayoutID(layout.id))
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
    // A custom layout stored under a built-in identifier (by an older writer) goes too; the built-in one stays.
    SnapSettings record = m_settings.load(SnapSettings::key(), SnapSettings{});
    if (record.customLayouts.removeIf([&](const Layout& l) { return l.id == id; }) == 0)
        return Outcome::refused;
    if (auto saved = m_settings.save(record, SnapSettings::key()); !saved)
        return Unexpected(saved.error());
    return Outcome::saved;
}

}  // namespace qv::snap
