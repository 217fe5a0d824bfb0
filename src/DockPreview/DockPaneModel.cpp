#include "DockPreview/DockPaneModel.h"

#include "DockPreview/DockPreviewModule.h"

namespace qv::dockpreview {

DockPaneModel::DockPaneModel(DockPreviewSettings settings, DockPreviewModule* module, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_module(module)
{
}

void DockPaneModel::setSettings(const DockPreviewSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

void DockPaneModel::update(const std::function<void(DockPreviewSettings&)>& change)
{
    DockPreviewSettings next = m_settings;
    change(next);
    if (m_module)
        (void)m_module->persist(next);
}

}  // namespace qv::dockpreview

#include "moc_DockPaneModel.cpp"
