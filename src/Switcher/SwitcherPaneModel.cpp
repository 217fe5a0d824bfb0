#include "Switcher/SwitcherPaneModel.h"

#include "Switcher/SwitcherModule.h"

namespace qv::switcher {

SwitcherPaneModel::SwitcherPaneModel(SwitcherSettings settings, SwitcherModule* module, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_module(module)
{
}

void SwitcherPaneModel::setSettings(const SwitcherSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

void SwitcherPaneModel::setHeldElsewhere(const QList<SwitcherBinding>& bindings)
{
    if (bindings == m_heldElsewhere)
        return;
    m_heldElsewhere = bindings;
    Q_EMIT heldElsewhereChanged();
}

void SwitcherPaneModel::update(const std::function<void(SwitcherSettings&)>& change)
{
    SwitcherSettings next = m_settings;
    change(next);
    if (m_module)
        (void)m_module->persist(next);
}

SwitcherBindingProposal SwitcherPaneModel::record(KeyCode key, ModifierCombo modifiers,
                                                  const SwitcherBinding& replacing)
{
    const SwitcherBindingProposal verdict =
        SwitcherBindingRecorder::propose(key, modifiers, replacing, m_settings.bindings);
    if (const auto* accepted = std::get_if<bindingproposal::Accepted>(&verdict)) {
        if (accepted->bindings != m_settings.bindings)
            update([&](SwitcherSettings& s) { s.bindings = accepted->bindings; });
    }
    return verdict;
}

void SwitcherPaneModel::restoreDefaultBindings()
{
    update([](SwitcherSettings& s) { s.bindings = HotkeyCapture::defaultBindings(); });
}

}  // namespace qv::switcher

#include "moc_SwitcherPaneModel.cpp"
