#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "Snap/SnapSettings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QSpinBox;

namespace qv::snap {

class DesktopSettingsOpening;
class LayoutEditorView;
class LayoutListModel;
class SnapPaneModel;

/// The snapping page of the preferences window: the module switch, the triggers, the layout panel, the desktop's
/// own tiling, the layouts offered (with the custom layouts and their editor sheet) and the behaviour settings.
/// It keeps nothing of its own: every control shows the model and writes through it, and the editor sheet is open
/// exactly while the model has an editing target. Every control's object name is its text's key, with the
/// layout's identifier appended on the layouts list's rows.
class SnapPane final : public QWidget {
    Q_OBJECT
public:
    /// `desktopSettings` must outlive the pane; the other constructor uses GNOME's settings program.
    SnapPane(SnapPaneModel& model, const ModulePaneContext& context, DesktopSettingsOpening& desktopSettings,
             QWidget* parent = nullptr);
    SnapPane(SnapPaneModel& model, const ModulePaneContext& context, QWidget* parent = nullptr);
    ~SnapPane() override;

    QListView* layoutsList() const { return m_layoutsList; }
    LayoutListModel* layoutsModel() const { return m_layouts; }
    /// The editor sheet while one is open.
    LayoutEditorView* editorSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildTriggers();
    void buildPanel();
    void buildNativeTiling();
    void buildLayouts();
    void buildBehaviour();
    QSpinBox* stepper(QWidget& section, const QString& key, int lowest, int highest, double SnapSettings::*setting,
                      QLabel*& valueText);
    void render();
    void renderNativeTiling();
    void rebuildRows();
    QWidget* makeRow(int index);
    void syncSheet();

    QPointer<SnapPaneModel> m_model;
    DesktopSettingsOpening& m_desktopSettings;

    QCheckBox* m_triggerTopEdge = nullptr;
    QCheckBox* m_triggerPanelShortcut = nullptr;
    QCheckBox* m_triggerEdges = nullptr;
    QCheckBox* m_triggerDirect = nullptr;
    QCheckBox* m_triggerZoomHover = nullptr;

    QCheckBox* m_panelEnabled = nullptr;
    QWidget* m_panelSize = nullptr;
    QButtonGroup* m_panelSizeGroup = nullptr;
    QComboBox* m_panelPosition = nullptr;

    QWidget* m_nativeTiling = nullptr;
    QCheckBox* m_tilingSwitch = nullptr;
    QLabel* m_systemError = nullptr;
    QLabel* m_applyFailed = nullptr;
    QPushButton* m_openDesktopSettings = nullptr;

    LayoutListModel* m_layouts = nullptr;
    QListView* m_layoutsList = nullptr;
    QLabel* m_limitNote = nullptr;
    QLabel* m_help = nullptr;

    QCheckBox* m_snapAssist = nullptr;
    QCheckBox* m_groupActions = nullptr;
    QSpinBox* m_zoneMargin = nullptr;
    QLabel* m_zoneMarginValue = nullptr;
    QSpinBox* m_edgeBand = nullptr;
    QLabel* m_edgeBandValue = nullptr;
    QSpinBox* m_closeDelay = nullptr;
    QLabel* m_closeDelayValue = nullptr;

    LayoutEditorView* m_sheet = nullptr;
    QUuid m_sheetTarget;
};

}  // namespace qv::snap
