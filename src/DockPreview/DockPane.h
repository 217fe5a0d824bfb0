#pragma once

#include <QPointer>
#include <QWidget>

#include "DockPreview/DockPreviewSettings.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"

class QCheckBox;
class QLabel;
class QSlider;

namespace qv::ui {
class ThumbnailActionsSection;
}

namespace qv::dockpreview {

class DockPaneModel;

/// The Dock previews' page of the preferences window: the module switch, the dwell before a preview opens, whether
/// minimised windows are listed, the thumbnail size and the hover actions. Every edit is one save through the
/// module; the page shows what the model then holds. The sliders count steps (twentieths of a second, tens of
/// points), so every stored value is the exact decimal of its step.
class DockPane final : public QWidget {
    Q_OBJECT
public:
    DockPane(DockPaneModel& model, const ModulePaneContext& context, QWidget* parent = nullptr);

    /// Dwell slider positions per second.
    static constexpr int dwellSteps = 20;
    /// Points per size slider position.
    static constexpr int sizeStep = 10;

private:
    void render();

    QPointer<DockPaneModel> m_model;
    /// What was last shown, for putting the controls back once the model is gone with its module.
    DockPreviewSettings m_shown;
    QSlider* m_dwellSlider = nullptr;
    QLabel* m_dwellValue = nullptr;
    QCheckBox* m_minimizedToggle = nullptr;
    QSlider* m_sizeSlider = nullptr;
    QLabel* m_sizeValue = nullptr;
    ui::ThumbnailActionsSection* m_actions = nullptr;
};

}  // namespace qv::dockpreview
