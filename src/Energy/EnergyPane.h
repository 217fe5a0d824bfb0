#pragma once

#include <QPointer>
#include <QWidget>

#include "QuorvelleCoreUI/ModulePaneContext.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QMessageBox;
class QPushButton;
class QSpinBox;

namespace qv::energy {

class EnergyPaneModel;

/// The keep-awake page: the module's switch, what closing the lid does on mains power with the daemon's state line,
/// and keep-awake on battery down to a floor. Controls show the model's record, so a refused choice snaps back.
class EnergyPane final : public QWidget {
    Q_OBJECT
public:
    EnergyPane(EnergyPaneModel* model, const ModulePaneContext& context, QWidget* parent = nullptr);
    ~EnergyPane() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshState();
    void followConsent(bool shows);

    QPointer<EnergyPaneModel> m_model;
    QButtonGroup* m_lidGroup = nullptr;
    QWidget* m_stateRow = nullptr;
    QLabel* m_stateIcon = nullptr;
    QLabel* m_stateText = nullptr;
    QPushButton* m_openSettings = nullptr;
    QCheckBox* m_batteryToggle = nullptr;
    QSpinBox* m_floor = nullptr;
    QLabel* m_floorLabel = nullptr;
    QPointer<QMessageBox> m_consent;
    bool m_refreshing = false;
};

}  // namespace qv::energy
