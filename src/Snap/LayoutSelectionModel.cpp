#include "Snap/LayoutSelectionModel.h"

#include <QHash>
#include <QSet>

namespace qv::snap {

namespace {

// The first layout of each identifier.
QHash<QString, const Layout*> indexed(const QList<Layout>& layouts)
{
    QHash<QString, const Layout*> index;
    for (const Layout& layout : layouts)
        if (!index.contains(layout.id))
            index.insert(layout.id, &layout);
    return index;
}

}  // namespace

QList<LayoutSelectionModel::Row> LayoutSelectionModel::rows() const
{
    const auto index = indexed(m_all);
    QList<Row> rows;
    QSet<QString> shown;
    for (const QString& id : m_enabledIDs) {
        if (const Layout* layout = index.value(id)) {
            rows.append({*layout, true});
            shown.insert(id);
        }
    }
    for (const Layout& layout : m_all)
        if (!shown.contains(layout.id))
            rows.append({layout, false});
    return rows;
}

bool LayoutSelectionModel::toggle(const QString& id)
{
    if (const qsizetype at = m_enabledIDs.indexOf(id); at >= 0) {
        m_enabledIDs.removeAt(at);
        return true;
    }
    const bool known = std::ranges::any_of(m_all, [&](const Layout& l) { return l.id == id; });
    if (!known || !canEnableMore())
        return false;
    m_enabledIDs.append(id);
    return true;
}

void LayoutSelectionModel::move(qsizetype from, qsizetype to)
{
    const auto index = indexed(m_all);
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < m_enabledIDs.size(); ++i)
        if (index.contains(m_enabledIDs[i]))
            positions.append(i);
    if (from == to || from < 0 || to < 0 || from >= positions.size() || to >= positions.size())
        return;
    const QString id = m_enabledIDs.takeAt(positions[from]);
    m_enabledIDs.insert(positions[to], id);
}

}  // namespace qv::snap
