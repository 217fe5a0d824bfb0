#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "Switcher/SwitcherBindingRecorder.h"
#include "Switcher/SwitcherSettings.h"

namespace qv::switcher {

class SwitcherModule;

/// The switcher's preferences as its pane shows them. Edits are saved through the module (validated); the model
/// takes the stored record back only from the module, so what the pane shows is what was stored. Edits made
/// after the module is gone change nothing. Main thread only.
class SwitcherPaneModel final : public QObject {
    Q_OBJECT
public:
    SwitcherPaneModel(SwitcherSettings settings, SwitcherModule* module, QObject* parent = nullptr);

    const SwitcherSettings& settings() const { return m_settings; }
    /// Notifies only when the record differs.
    void setSettings(const SwitcherSettings& settings);

    /// The shortcuts another program keeps for itself, which the switcher takes once they are free.
    const QList<SwitcherBinding>& heldElsewhere() const { return m_heldElsewhere; }
    /// Notifies only when the list differs.
    void setHeldElsewhere(const QList<SwitcherBinding>& bindings);

    /// Saves a copy of the record with `change` applied.
    void update(const std::function<void(SwitcherSettings&)>& change);
    /// The recorder's verdict over all bindings, active or not; an accepted list that differs is saved.
    SwitcherBindingProposal record(KeyCode key, ModifierCombo modifiers, const SwitcherBinding& replacing);
    void restoreDefaultBindings();

Q_SIGNALS:
    void settingsChanged();
    void heldElsewhereChanged();

private:
    SwitcherSettings m_settings;
    QList<SwitcherBinding> m_heldElsewhere;
    QPointer<SwitcherModule> m_module;
};

}  // namespace qv::switcher
