#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "Snap/Layout.h"

namespace qv::snap {

/// Which layouts the layout panel offers and in which order, at most six: the value behind the layouts list of the
/// snap preferences. It keeps both lists as given and reads or writes no settings; its owner saves `enabledIDs`
/// after each change. Identifiers that name no layout stay, count towards the limit and show no row.
class LayoutSelectionModel final {
public:
    struct Row {
        Layout layout;
        bool isEnabled = false;
        bool operator==(const Row&) const = default;
    };

    static constexpr qsizetype limit = 6;

    LayoutSelectionModel() = default;
    LayoutSelectionModel(QList<Layout> all, QStringList enabled)
        : m_all(std::move(all)), m_enabledIDs(std::move(enabled))
    {
    }

    /// Every layout that can be enabled, in the order disabled rows are listed.
    const QList<Layout>& all() const { return m_all; }
    void setAll(QList<Layout> all) { m_all = std::move(all); }
    const QStringList& enabledIDs() const { return m_enabledIDs; }

    /// The enabled layouts in the user's order, then every other layout in the order of `all`; where layouts share
    /// an identifier the first one stands for it.
    QList<Row> rows() const;
    bool canEnableMore() const { return m_enabledIDs.size() < limit; }

    /// Switches a layout off (always allowed) or on at the end of the enabled ones (only while fewer than six
    /// identifiers are enabled and only for a layout of `all`); whether `enabledIDs` changed.
    bool toggle(const QString& id);
    /// Moves enabled row `from` so that it becomes enabled row `to`; nothing when either index names no enabled
    /// row or they are equal. Identifiers that name no layout keep their places among the others.
    void move(qsizetype from, qsizetype to);

    bool operator==(const LayoutSelectionModel&) const = default;

private:
    QList<Layout> m_all;
    QStringList m_enabledIDs;
};

}  // namespace qv::snap
