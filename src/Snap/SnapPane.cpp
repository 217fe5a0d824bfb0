#include "Snap/SnapPane.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/System/SystemSettingControlling.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleCoreUI/PaneValueText.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SystemPalette.h"
#include "Snap/DesktopSettingsLauncher.h"
#include "Snap/LayoutEditorView.h"
#include "Snap/LayoutListModel.h"
#include "Snap/LayoutMiniature.h"
#include "Snap/SnapPaneModel.h"

namespace qv::snap {

namespace Controls = ui::PaneControls;

namespace {

using L::text;

void setChecked(QAbstractButton* box, bool on)
{
    if (box->isChecked() == on)
        return;
    const QSignalBlocker block(box);
    box->setChecked(on);
}

/// A stack of a control over its note, two points apart, as one form row.
QWidget* withNote(QWidget* control, const QString& noteKey, QWidget* parent)
{
    auto* stack = new QWidget(parent);
    stack->setObjectName(control->objectName() + QStringLiteral(".stack"));
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    control->setParent(stack);
    layout->addWidget(control);
    layout->addWidget(Controls::note(noteKey, L::string(noteKey), stack));
    return stack;
}

/// A stored value as the stepper shows it: truncated toward zero and within the stepper's range.
int stepperValue(double stored, int lowest, int highest)
{
    const double truncated = std::isfinite(stored) ? std::trunc(stored) : double(lowest);
    return int(std::clamp(truncated, double(lowest), double(highest)));
}

/// Takes a widget out of sight and of name lookups at once; it is deleted once the running event is over, since
/// it may be the sender of that event.
void retire(QWidget* widget)
{
    if (!widget)
        return;
    widget->setObjectName(QString());
    for (QObject* child : widget->findChildren<QObject*>())
        child->setObjectName(QString());
    widget->hide();
    widget->deleteLater();
}

DesktopSettingsOpening& productionDesktopSettings()
{
    static DesktopSettingsLauncher launcher;
    return launcher;
}

const SystemSetting& nativeTiling()
{
    return SystemSetting::nativeTiling();
}

}  // namespace

SnapPane::SnapPane(SnapPaneModel& model, const ModulePaneContext& context, QWidget* parent)
    : SnapPane(model, context, productionDesktopSettings(), parent)
{
}

SnapPane::SnapPane(SnapPaneModel& model, const ModulePaneContext& context, DesktopSettingsOpening& desktopSettings,
                   QWidget* parent)
    : QWidget(parent), m_model(&model), m_desktopSettings(desktopSettings)
{
    Controls::identify(*this, QStringLiteral("snap.prefs"), text("module.snap.name"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ModuleEnableSection(context.enableControls, this));
    buildTriggers();
    buildPanel();
    buildNativeTiling();
    buildLayouts();
    buildBehaviour();
    layout->addStretch(1);

    connect(&model, &SnapPaneModel::settingsChanged, this, &SnapPane::render);
    connect(&model, &SnapPaneModel::selectionChanged, this, &SnapPane::rebuildRows);
    connect(&model, &SnapPaneModel::systemErrorChanged, this, &SnapPane::renderNativeTiling);
    connect(&model, &SnapPaneModel::tilingApplyFailedChanged, this, &SnapPane::renderNativeTiling);
    connect(&model, &SnapPaneModel::editingChanged, this, &SnapPane::syncSheet);
    render();
    rebuildRows();
    syncSheet();
}

SnapPane::~SnapPane() = default;

void SnapPane::buildTriggers()
{
    QPointer<SnapPaneModel> guarded(m_model);
    QGroupBox* section = Controls::section(QStringLiteral("snap.prefs.triggers"), text("snap.prefs.triggers"), this);
    QFormLayout* form = Controls::formOf(*section);
    const auto trigger = [&](SnapTrigger which, const char* key) {
        return Controls::toggle(
            QString::fromLatin1(key), text(key), false,
            [guarded, which](bool on) {
                if (guarded)
                    guarded->update([which, on](SnapSettings& r) { r.triggersEnabled[which] = on; });
            },
            section);
    };
    m_triggerTopEdge = trigger(SnapTrigger::topEdge, "snap.trigger.topEdge");
    form->addRow(m_triggerTopEdge);
    m_triggerPanelShortcut = trigger(SnapTrigger::panelShortcut, "snap.trigger.panelShortcut");
    form->addRow(m_triggerPanelShortcut);
    m_triggerEdges = trigger(SnapTrigger::edges, "snap.trigger.edges");
    form->addRow(m_triggerEdges);
    m_triggerDirect = trigger(SnapTrigger::directShortcuts, "snap.trigger.directShortcuts");
    form->addRow(m_triggerDirect);
    m_triggerZoomHover = trigger(SnapTrigger::zoomButtonHover, "snap.trigger.zoomButtonHover");
    form->addRow(withNote(m_triggerZoomHover, QStringLiteral("snap.trigger.zoomButtonHover.note"), section));
    layout()->addWidget(section);
}

void SnapPane::buildPanel()
{
    QPointer<SnapPaneModel> guarded(m_model);
    const auto edit = [guarded](std::function<void(SnapSettings&)> change) {
        if (guarded)
            guarded->update(change);
    };
    QGroupBox* section = Controls::section(QStringLiteral("snap.prefs.panel"), text("snap.prefs.panel"), this);
    QFormLayout* form = Controls::formOf(*section);
    m_panelEnabled = Controls::toggle(
        QStringLiteral("snap.prefs.panel.enabled"), text("snap.prefs.panel.enabled"), false,
        [edit](bool on) { edit([on](SnapSettings& r) { r.layoutPanelEnabled = on; }); }, section);
    form->addRow(withNote(m_panelEnabled, QStringLiteral("snap.prefs.panel.enabled.note"), section));

    // The segmented size picker: one checkable button per size, exactly one checked.
    m_panelSize = new QWidget(section);
    Controls::identify(*m_panelSize, QStringLiteral("snap.prefs.panel.size"), text("snap.prefs.panel.size"));
    auto* sizeLayout = new QHBoxLayout(m_panelSize);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(0);
    m_panelSizeGroup = new QButtonGroup(m_panelSize);
    m_panelSizeGroup->setExclusive(true);
    for (const auto& entry : EnumTraits<PanelSize>::entries) {
        const QString key =
            QStringLiteral("snap.prefs.panel.size.") + QLatin1String(entry.raw.data(), qsizetype(entry.raw.size()));
        auto* button = new QPushButton(L::string(key), m_panelSize);
        Controls::identify(*button, key, L::string(key));
        button->setCheckable(true);
        m_panelSizeGroup->addButton(button, int(entry.value));
        sizeLayout->addWidget(button);
    }
    connect(m_panelSizeGroup, &QButtonGroup::idClicked, this,
            [edit](int id) { edit([id](SnapSettings& r) { r.panelSize = PanelSize(id); }); });
    form->addRow(text("snap.prefs.panel.size"), m_panelSize);

    QStringList positions;
    for (const auto& entry : EnumTraits<PanelPosition>::entries)
        positions.append(L::string(QStringLiteral("snap.prefs.panel.position.")
                                   + QLatin1String(entry.raw.data(), qsizetype(entry.raw.size()))));
    m_panelPosition = Controls::picker(
        QStringLiteral("snap.prefs.panel.position"), text("snap.prefs.panel.position"), positions, 0,
        [edit](int index) {
            const auto& entries = EnumTraits<PanelPosition>::entries;
            if (index >= 0 && size_t(index) < entries.size())
                edit([value = entries[size_t(index)].value](SnapSettings& r) { r.panelPosition = value; });
        },
        section);
    form->addRow(text("snap.prefs.panel.position"), m_panelPosition);
    form->addRow(Controls::note(QStringLiteral("snap.prefs.panel.note"), text("snap.prefs.panel.note"), section));
    layout()->addWidget(section);
}

void SnapPane::buildNativeTiling()
{
    SystemSettingControlling* controller = m_model->systemSettings();
    // Only where the desktop's schema and key are there to be written.
    if (!controller || !controller->canChange() || !controller->canApply(nativeTiling()))
        return;
    QPointer<SnapPaneModel> guarded(m_model);
    QGroupBox* section = Controls::section(QStringLiteral("snap.prefs.nativeTiling"), QString(), this);
    section->setAccessibleName(text("setting.nativeTiling.disable"));
    m_nativeTiling = section;
    QFormLayout* form = Controls::formOf(*section);
    auto* stack = new QWidget(section);
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(4);
    m_tilingSwitch = Controls::toggle(
        QStringLiteral("setting.nativeTiling.disable"), text("setting.nativeTiling.disable"), false,
        [this, guarded](bool) {
            if (!guarded)
                return;
            guarded->toggleTiling();
            // The error may read as before while the switch's truth changed: read both again.
            renderNativeTiling();
        },
        stack);
    stackLayout->addWidget(m_tilingSwitch);
    stackLayout->addWidget(
        Controls::note(QStringLiteral("setting.nativeTiling.body"), text("setting.nativeTiling.body"), stack));
    m_systemError = Controls::errorLine(QStringLiteral("snap.prefs.systemError"), QString(), stack);
    stackLayout->addWidget(m_systemError);
    m_applyFailed = Controls::errorLine(QStringLiteral("snap.prefs.tilingApplyFailed"),
                                        text("snap.prefs.tilingApplyFailed"), stack);
    stackLayout->addWidget(m_applyFailed);
    m_openDesktopSettings = Controls::button(
        QStringLiteral("snap.prefs.openDesktopSettings"), text("snap.prefs.openDesktopSettings"),
        [this] { m_desktopSettings.open(); }, stack);
    QFont small = m_openDesktopSettings->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_openDesktopSettings->setFont(small);
    stackLayout->addWidget(m_openDesktopSettings, 0, Qt::AlignLeft);
    form->addRow(stack);
    layout()->addWidget(section);
}

void SnapPane::buildLayouts()
{
    QPointer<SnapPaneModel> guarded(m_model);
    QGroupBox* section = Controls::section(QStringLiteral("snap.prefs.layouts"), text("snap.prefs.layouts"), this);
    QFormLayout* form = Controls::formOf(*section);

    m_layouts = new LayoutListModel(this);
    m_layoutsList = new QListView(section);
    Controls::identify(*m_layoutsList, QStringLiteral("snap.prefs.layouts.list"), text("snap.prefs.layouts"));
    m_layoutsList->setModel(m_layouts);
    m_layoutsList->setMinimumHeight(220);
    m_layoutsList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_layoutsList->setDragEnabled(true);
    m_layoutsList->setAcceptDrops(true);
    m_layoutsList->setDropIndicatorShown(true);
    m_layoutsList->setDragDropMode(QAbstractItemView::DragDrop);
    m_layoutsList->setDefaultDropAction(Qt::MoveAction);
    m_layoutsList->setUniformItemSizes(true);
    // The drop is still being delivered when it is reported; the rows are replaced once it is over.
    connect(m_layouts, &LayoutListModel::moveRequested, this, [guarded](const QSet<qsizetype>& rows, qsizetype offset) {
        QTimer::singleShot(0, guarded.data(), [guarded, rows, offset] {
            if (guarded)
                guarded->moveRows(rows, offset);
        });
    });
    form->addRow(m_layoutsList);

    m_limitNote = Controls::note(QStringLiteral("snap.prefs.layouts.limit"), text("snap.prefs.layouts.limit"), section);
    form->addRow(m_limitNote);
    auto* create = Controls::button(
        QStringLiteral("snap.prefs.layouts.new"), text("snap.prefs.layouts.new"),
        [guarded] {
            if (guarded)
                guarded->openEditor(std::nullopt);
        },
        section);
    form->addRow(create);
    m_help = Controls::note(QStringLiteral("snap.prefs.layouts.help"), QString(), section);
    form->addRow(m_help);
    layout()->addWidget(section);
}

QSpinBox* SnapPane::stepper(QWidget& section, const QString& key, int lowest, int highest,
                            double SnapSettings::*setting, QLabel*& valueText)
{
    QPointer<SnapPaneModel> guarded(m_model);
    auto* row = new QWidget(&section);
    row->setObjectName(key + QStringLiteral(".row"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    valueText = new QLabel(row);
    valueText->setObjectName(key + QStringLiteral(".value"));
    rowLayout->addWidget(valueText, 1);
    auto* box = new QSpinBox(row);
    Controls::identify(*box, key, L::string(key));
    box->setRange(lowest, highest);
    box->setSingleStep(1);
    // Typed digits are one change, stored when the field is left or Return is pressed.
    box->setKeyboardTracking(false);
    Controls::wheelOnlyWithFocus(*box);
    connect(box, &QSpinBox::valueChanged, this, [guarded, setting](int value) {
        if (guarded)
            guarded->update([setting, value](SnapSettings& r) { r.*setting = double(value); });
    });
    rowLayout->addWidget(box);
    return box;
}

void SnapPane::buildBehaviour()
{
    QPointer<SnapPaneModel> guarded(m_model);
    const auto edit = [guarded](std::function<void(SnapSettings&)> change) {
        if (guarded)
            guarded->update(change);
    };
    QGroupBox* section = Controls::section(QStringLiteral("snap.prefs.behaviour"), QString(), this);
    section->setAccessibleName(text("snap.prefs.snapAssist"));
    QFormLayout* form = Controls::formOf(*section);
    m_snapAssist = Controls::toggle(
        QStringLiteral("snap.prefs.snapAssist"), text("snap.prefs.snapAssist"), false,
        [edit](bool on) { edit([on](SnapSettings& r) { r.snapAssistEnabled = on; }); }, section);
    form->addRow(m_snapAssist);
    m_groupActions = Controls::toggle(
        QStringLiteral("snap.prefs.groupActions"), text("snap.prefs.groupActions"), false,
        [edit](bool on) { edit([on](SnapSettings& r) { r.groupActionsEnabled = on; }); }, section);
    form->addRow(withNote(m_groupActions, QStringLiteral("snap.prefs.groupActions.note"), section));

    m_zoneMargin =
        stepper(*section, QStringLiteral("snap.prefs.zoneMargin"), 0, 64, &SnapSettings::zoneMargin, m_zoneMarginValue);
    form->addRow(text("snap.prefs.zoneMargin"), m_zoneMargin->parentWidget());
    m_edgeBand =
        stepper(*section, QStringLiteral("snap.prefs.edgeBand"), 4, 64, &SnapSettings::edgeBand, m_edgeBandValue);
    form->addRow(text("snap.prefs.edgeBand"), m_edgeBand->parentWidget());
    form->addRow(Controls::note(QStringLiteral("snap.prefs.edgeBand.note"), text("snap.prefs.edgeBand.note"), section));
    m_closeDelay = stepper(*section, QStringLiteral("snap.prefs.panelCloseDelay"), 1, 10,
                           &SnapSettings::panelCloseDelay, m_closeDelayValue);
    form->addRow(text("snap.prefs.panelCloseDelay"), m_closeDelay->parentWidget());
    form->addRow(Controls::note(QStringLiteral("snap.prefs.panelCloseDelay.note"),
                                text("snap.prefs.panelCloseDelay.note"), section));
    form->addRow(Controls::note(QStringLiteral("snap.prefs.hotkeyHint"), text("snap.prefs.hotkeyHint"), section));
    layout()->addWidget(section);
}

void SnapPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The desktop's tiling may have been changed elsewhere since the page was last shown.
    renderNativeTiling();
}

void SnapPane::render()
{
    if (!m_model)
        return;
    const SnapSettings& s = m_model->settings();
    setChecked(m_triggerTopEdge, s.isOn(SnapTrigger::topEdge));
    setChecked(m_triggerPanelShortcut, s.isOn(SnapTrigger::panelShortcut));
    setChecked(m_triggerEdges, s.isOn(SnapTrigger::edges));
    setChecked(m_triggerDirect, s.isOn(SnapTrigger::directShortcuts));
    setChecked(m_triggerZoomHover, s.isOn(SnapTrigger::zoomButtonHover));
    // Off, the panel's own controls keep showing their values but cannot be changed.
    m_triggerPanelShortcut->setEnabled(s.layoutPanelEnabled);
    m_triggerZoomHover->setEnabled(s.layoutPanelEnabled);

    setChecked(m_panelEnabled, s.layoutPanelEnabled);
    if (QAbstractButton* size = m_panelSizeGroup->button(int(s.panelSize)))
        setChecked(size, true);
    m_panelSize->setEnabled(s.layoutPanelEnabled);
    const auto& positions = EnumTraits<PanelPosition>::entries;
    const auto position = std::find_if(positions.begin(), positions.end(),
                                       [&s](const auto& entry) { return entry.value == s.panelPosition; });
    if (const int index = int(position - positions.begin()); m_panelPosition->currentIndex() != index) {
        const QSignalBlocker block(m_panelPosition);
        m_panelPosition->setCurrentIndex(index);
    }
    m_panelPosition->setEnabled(s.layoutPanelEnabled);

    const QString help = s.isOn(SnapTrigger::panelShortcut)
                             ? text("snap.prefs.layouts.help").arg(s.panelShortcut.displayName())
                             : text("snap.prefs.layouts.help.noShortcut");
    m_help->setText(help);
    m_help->setAccessibleName(help);

    setChecked(m_snapAssist, s.snapAssistEnabled);
    setChecked(m_groupActions, s.groupActionsEnabled);
    const auto showStepper = [](QSpinBox* box, QLabel* valueText, double stored) {
        const int value = stepperValue(stored, box->minimum(), box->maximum());
        if (box->value() != value) {
            const QSignalBlocker block(box);
            box->setValue(value);
        }
        const QString shown = PaneValueText::text(box->objectName(), value);
        valueText->setText(shown);
        valueText->setAccessibleName(shown);
    };
    showStepper(m_zoneMargin, m_zoneMarginValue, s.zoneMargin);
    showStepper(m_edgeBand, m_edgeBandValue, s.edgeBand);
    showStepper(m_closeDelay, m_closeDelayValue, s.panelCloseDelay);
    renderNativeTiling();
}

void SnapPane::renderNativeTiling()
{
    if (!m_model || !m_nativeTiling)
        return;
    SystemSettingControlling* controller = m_model->systemSettings();
    const bool applied = controller && controller->isApplied(nativeTiling());
    setChecked(m_tilingSwitch, applied);
    const std::optional<QString>& error = m_model->systemError();
    m_systemError->setText(error.value_or(QString()));
    m_systemError->setAccessibleName(error.value_or(QString()));
    m_systemError->setVisible(error.has_value());
    const bool applyFailed = m_model->tilingApplyFailed() && !applied;
    m_applyFailed->setVisible(applyFailed);
    m_openDesktopSettings->setVisible((error.has_value() || applyFailed) && m_desktopSettings.canOpen());
}

void SnapPane::rebuildRows()
{
    if (!m_model)
        return;
    const LayoutSelectionModel& selection = m_model->selection();
    for (int i = 0; i < m_layouts->rowCount(); ++i)
        retire(m_layoutsList->indexWidget(m_layouts->index(i)));
    m_layouts->setRows(selection.rows());
    for (int i = 0; i < m_layouts->rowCount(); ++i)
        m_layoutsList->setIndexWidget(m_layouts->index(i), makeRow(i));
    m_limitNote->setVisible(selection.enabledIDs().size() >= LayoutSelectionModel::limit);
}

QWidget* SnapPane::makeRow(int index)
{
    const LayoutSelectionModel::Row& entry = m_layouts->rows()[index];
    const Layout& layout = entry.layout;
    const QString id = layout.id;
    const QString name = layout.isFactory ? L::string(layout.nameKey) : layout.nameKey;
    const bool atLimit = m_model->selection().enabledIDs().size() >= LayoutSelectionModel::limit;
    QPointer<SnapPaneModel> guarded(m_model);

    auto* row = new QWidget;
    Controls::identify(*row, QStringLiteral("snap.prefs.layouts.row.") + id, name);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(4, 2, 4, 2);

    // Presses on the handle reach the list, which starts the drag.
    auto* handle = new QLabel(QStringLiteral("\u2630"), row);
    Controls::identify(*handle, QStringLiteral("snap.prefs.layouts.reorderHint.") + id,
                       text("snap.prefs.layouts.reorderHint"));
    handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    setRerurToolTip(handle, text("snap.prefs.layouts.reorderHint"));
    QPalette tertiary = handle->palette();
    tertiary.setColor(QPalette::WindowText, ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
    handle->setPalette(tertiary);
    QSizePolicy keepsPlace = handle->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    handle->setSizePolicy(keepsPlace);
    handle->setVisible(entry.isEnabled);
    rowLayout->addWidget(handle);

    auto* check = new QCheckBox(name, row);
    Controls::identify(*check, QStringLiteral("snap.prefs.layouts.enabled.") + id, name);
    check->setChecked(entry.isEnabled);
    check->setIcon(QIcon(LayoutMiniature::image(layout, devicePixelRatioF())));
    check->setIconSize(LayoutMiniature::canvasSize.toSize());
    check->setEnabled(entry.isEnabled || !atLimit);
    connect(check, &QCheckBox::clicked, this, [guarded, id] {
        if (guarded)
            guarded->toggle(id);
    });
    rowLayout->addWidget(check);
    rowLayout->addStretch(1);

    const auto action = [&](const char* key, std::function<void()> pressed) {
        QPushButton* button = Controls::button(QString::fromLatin1(key) + u'.' + id, text(key), std::move(pressed), row,
                                               text(key) + QStringLiteral(": ") + name);
        button->setFlat(true);
        rowLayout->addWidget(button);
    };
    if (layout.isFactory) {
        action("snap.prefs.layouts.duplicate", [guarded, layout] {
            if (guarded)
                guarded->duplicate(layout);
        });
    } else {
        action("snap.prefs.layouts.edit", [guarded, layout] {
            if (guarded)
                guarded->openEditor(layout);
        });
        action("snap.prefs.layouts.delete", [guarded, id] {
            if (guarded)
                guarded->deleteCustom(id);
        });
    }
    return row;
}

void SnapPane::syncSheet()
{
    if (!m_model)
        return;
    const std::optional<EditorTarget>& target = m_model->editing();
    if (m_sheet && target && target->id == m_sheetTarget)
        return;
    if (m_sheet) {
        retire(m_sheet);
        m_sheet = nullptr;
        m_sheetTarget = QUuid();
    }
    if (!target)
        return;
    QPointer<SnapPaneModel> guarded(m_model);
    m_sheet = new LayoutEditorView(target->state, target->name, target->layoutID, this);
    m_sheetTarget = target->id;
    m_sheet->setWindowModality(Qt::WindowModal);
    connect(m_sheet, &LayoutEditorView::saved, this, [guarded](const Layout& layout) {
        if (guarded)
            guarded->saveEdited(layout);
    });
    connect(m_sheet, &LayoutEditorView::cancelled, this, [guarded] {
        if (guarded)
            guarded->cancelEditing();
    });
    m_sheet->show();
}

}  // namespace qv::snap

#include "moc_SnapPane.cpp"
