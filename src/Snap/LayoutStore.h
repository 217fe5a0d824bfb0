#pragma once

#include <QList>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "Snap/Layout.h"

namespace qv {
class SettingsStore;
}

namespace qv::snap {

/// The user's custom layouts, kept in the snap settings record, and the full list of layouts. Keeps no copy:
/// every call reads the record again, so it sees what any other writer saved. Only `custom` and `all` validate;
/// `save` and `remove` write the record back as decoded with nothing but its custom layouts changed, so values
/// out of range and entries validation would drop stay stored. Main thread only.
class LayoutStore final {
public:
    enum class Outcome {
        /// The record was saved; the observers of its key have run.
        saved,
        /// Nothing to do (a built-in layout or identifier, or no such custom layout): nothing written, no observer.
        refused,
    };

    /// `settings` must outlive the store.
    explicit LayoutStore(SettingsStore& settings) : m_settings(settings) {}

    /// The stored custom layouts that pass validation, in stored order.
    QList<Layout> custom() const;
    /// The built-in catalogue followed by `custom`; a custom layout with a built-in identifier is listed again.
    QList<Layout> all() const;

    /// Replaces the first stored custom layout with the same identifier in place, or appends the layout; a layout
    /// marked built-in or with a built-in identifier is refused. Neither the enabled layouts nor the bindings
    /// change. The error is the settings store's refusal.
    [[nodiscard]] Expected<Outcome, QString> save(const Layout& layout);
    /// Removes every stored custom layout with this identifier, a built-in one's included (the built-in layout
    /// itself stays); its place among the enabled layouts stays.
    [[nodiscard]] Expected<Outcome, QString> remove(const QString& id);

private:
    SettingsStore& m_settings;
};

}  // namespace qv::snap
