#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "DockPreview/DockPreviewSettings.h"

namespace qv::dockpreview {

class DockPreviewModule;

/// The Dock previews' preferences as their page shows them. Edits go to the module, which saves them validated;
/// the model takes the stored record back only from the module, so what the page shows is what was stored. Edits
/// made after the module is gone change nothing. Main thread only.
class DockPaneModel final : public QObject {
    Q_OBJECT
public:
    DockPaneModel(DockPreviewSettings settings, DockPreviewModule* module, QObject* parent = nullptr);

    const DockPreviewSettings& settings() const { return m_settings; }
    /// Notifies only when the record differs.
    void setSettings(const DockPreviewSettings& settings);
    /// Hands a copy of the record with `change` applied to the module; nothing without one.
    void update(const std::function<void(DockPreviewSettings&)>& change);
    /// Whether edits still reach a module.
    bool hasModule() const { return !m_module.isNull(); }

Q_SIGNALS:
    void settingsChanged();

private:
    DockPreviewSettings m_settings;
    QPointer<DockPreviewModule> m_module;
};

}  // namespace qv::dockpreview
