#include "DockPreview/DockPane.h"

#include <cmath>

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "DockPreview/DockPaneModel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/ThumbnailActionsSection.h"

namespace qv::dockpreview {

namespace {

namespace Controls = ui::PaneControls;

using L::text;

/// A slider over whole steps; `changed` gets every position a drag passes.
QSlider* stepSlider(const QString& identifier, int minimum, int maximum, std::function<void(int)> changed,
                    QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    Controls::identify(*slider, identifier, L::string(identifier));
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    Controls::wheelOnlyWithFocus(*slider);
    QObject::connect(slider, &QSlider::valueChanged, slider, std::move(changed));
    return slider;
}

void place(QSlider* slider, int position)
{
    if (slider->value() == position || slider->isSliderDown())
        return;
    const QSignalBlocker block(slider);
    slider->setValue(position);
}

}  // namespace

DockPane::DockPane(DockPaneModel& model, const ModulePaneContext& context, QWidget* parent)
    : QWidget(parent), m_model(&model)
{
    Controls::identify(*this, QStringLiteral("dock.pane"), text("dock.name"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ModuleEnableSection(context.enableControls, this));

    QPointer<DockPaneModel> guarded(&model);
    QPointer<DockPane> self(this);
    const auto edit = [guarded, self](std::function<void(DockPreviewSettings&)> change) {
        if (guarded)
            guarded->update(change);
        // Nothing was saved: the controls go back to the stored values.
        if ((!guarded || !guarded->hasModule()) && self)
            self->render();
    };
    const DockPreviewSettings& s = model.settings();

    QGroupBox* behavior = Controls::section(QStringLiteral("dock.pane.behavior"), text("dock.pane.behavior"), this);
    QFormLayout* behaviorForm = Controls::formOf(*behavior);
    auto* dwell = new QWidget(behavior);
    auto* dwellLayout = new QVBoxLayout(dwell);
    dwellLayout->setContentsMargins(0, 0, 0, 0);
    dwellLayout->setSpacing(4);
    m_dwellSlider = stepSlider(
        QStringLiteral("dock.pane.openDwell"), int(std::lround(DockPreviewSettings::minOpenDwell * dwellSteps)),
        int(std::lround(DockPreviewSettings::maxOpenDwell * dwellSteps)),
        [edit](int position) {
            edit([position](DockPreviewSettings& r) { r.openDwell = position / double(dwellSteps); });
        },
        dwell);
    dwellLayout->addWidget(m_dwellSlider);
    m_dwellValue = Controls::note(QStringLiteral("dock.pane.openDwellValue"), QString(), dwell);
    dwellLayout->addWidget(m_dwellValue);
    behaviorForm->addRow(text("dock.pane.openDwell"), dwell);
    m_minimizedToggle = Controls::toggle(
        QStringLiteral("dock.pane.includesMinimized"), text("dock.pane.includesMinimized"), s.includesMinimized,
        [edit](bool on) { edit([on](DockPreviewSettings& r) { r.includesMinimized = on; }); }, behavior);
    behaviorForm->addRow(m_minimizedToggle);
    layout->addWidget(behavior);

    QGroupBox* appearance =
        Controls::section(QStringLiteral("dock.pane.appearance"), text("dock.pane.appearance"), this);
    QFormLayout* appearanceForm = Controls::formOf(*appearance);
    auto* size = new QWidget(appearance);
    auto* sizeLayout = new QVBoxLayout(size);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(4);
    m_sizeSlider = stepSlider(
        QStringLiteral("dock.pane.thumbnailSize"), int(DockPreviewSettings::minThumbnailSize / sizeStep),
        int(DockPreviewSettings::maxThumbnailSize / sizeStep),
        [edit](int position) {
            edit([position](DockPreviewSettings& r) { r.thumbnailSize = double(position * sizeStep); });
        },
        size);
    sizeLayout->addWidget(m_sizeSlider);
    m_sizeValue = Controls::note(QStringLiteral("dock.pane.thumbnailSizeValue"), QString(), size);
    sizeLayout->addWidget(m_sizeValue);
    appearanceForm->addRow(text("dock.pane.thumbnailSize"), size);
    layout->addWidget(appearance);

    m_actions = new ui::ThumbnailActionsSection(s.thumbnailActions, s.greenButtonMode, this);
    connect(m_actions, &ui::ThumbnailActionsSection::actionToggled, this, [edit](ui::ThumbnailAction action, bool on) {
        edit([action, on](DockPreviewSettings& r) {
            if (on)
                r.thumbnailActions.insert(action);
            else
                r.thumbnailActions.remove(action);
        });
    });
    connect(m_actions, &ui::ThumbnailActionsSection::greenModeChosen, this,
            [edit](ui::GreenButtonMode mode) { edit([mode](DockPreviewSettings& r) { r.greenButtonMode = mode; }); });
    layout->addWidget(m_actions);
    layout->addStretch(1);

    connect(&model, &DockPaneModel::settingsChanged, this, &DockPane::render);
    render();
}

void DockPane::render()
{
    if (m_model)
        m_shown = m_model->settings();
    const DockPreviewSettings& s = m_shown;
    // A value written off the grid keeps its slider at the nearest step; the caption shows what is stored.
    place(m_dwellSlider, int(std::lround(s.openDwell * dwellSteps)));
    // Written as the suite's language writes numbers ("0,3 s" in Portuguese), with the digits the value needs.
    const QLocale locale = L::locale();
    m_dwellValue->setText(
        text("dock.pane.openDwellValue").arg(locale.toString(s.openDwell, 'g', QLocale::FloatingPointShortest)));
    if (m_minimizedToggle->isChecked() != s.includesMinimized) {
        const QSignalBlocker block(m_minimizedToggle);
        m_minimizedToggle->setChecked(s.includesMinimized);
    }
    place(m_sizeSlider, int(std::lround(s.thumbnailSize / sizeStep)));
    m_sizeValue->setText(text("dock.pane.thumbnailSizeValue").arg(locale.toString(qint64(s.thumbnailSize))));
    m_actions->setValues(s.thumbnailActions, s.greenButtonMode);
}

}  // namespace qv::dockpreview

#include "moc_DockPane.cpp"
