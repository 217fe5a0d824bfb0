#include "Energy/EnergyPane.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Energy/EnergyPaneModel.h"
#include "Energy/EnergyStateLine.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::energy {

namespace {

using ui::PaneControls::identify;

QLabel* secondaryNote(const QString& id, QWidget* parent)
{
    return ui::PaneControls::note(id, L::string(id), parent);
}

}  // namespace

EnergyPane::EnergyPane(EnergyPaneModel* model, const ModulePaneContext& context, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    identify(*this, QStringLiteral("energy.pane"), L::string(QStringLiteral("module.energy.name")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ModuleEnableSection(context.enableControls, this));

    auto* lid = ui::PaneControls::section(QStringLiteral("energy.pane.lid"),
                                          L::string(QStringLiteral("energy.pane.lid")), this);
    QFormLayout* lidLayout = ui::PaneControls::formOf(*lid);
    const QString lidOnAC = L::string(QStringLiteral("energy.pane.lidOnAC"));
    auto* radios = new QWidget(lid);
    identify(*radios, QStringLiteral("energy.pane.lidOnAC"), lidOnAC);
    auto* radiosLayout = new QVBoxLayout(radios);
    radiosLayout->setContentsMargins(0, 0, 0, 0);
    m_lidGroup = new QButtonGroup(radios);
    m_lidGroup->setObjectName(QStringLiteral("energy.pane.lidOnAC"));
    int index = 0;
    for (const LidPolicy policy : allCases<LidPolicy>()) {
        const QString key = QStringLiteral("energy.lidPolicy.") + rawString(policy);
        auto* radio = new QRadioButton(L::string(key), radios);
        identify(*radio, key, radio->text());
        m_lidGroup->addButton(radio, index++);
        radiosLayout->addWidget(radio);
    }
    lidLayout->addRow(lidOnAC, radios);
    connect(m_lidGroup, &QButtonGroup::idClicked, this, [this](int id) {
        const auto cases = allCases<LidPolicy>();
        if (m_model && id >= 0 && id < int(cases.size()))
            m_model->chooseLidPolicy(cases[size_t(id)]);
        refresh();
    });

    m_stateRow = new QWidget(lid);
    auto* rowLayout = new QVBoxLayout(m_stateRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    auto* line = new QHBoxLayout();
    m_stateIcon = new QLabel(m_stateRow);
    identify(*m_stateIcon, QStringLiteral("energy.pane.state.icon"), QString());
    m_stateText = new QLabel(m_stateRow);
    m_stateText->setWordWrap(true);
    line->addWidget(m_stateIcon);
    line->addWidget(m_stateText, 1);
    rowLayout->addLayout(line);
    m_openSettings = ui::PaneControls::button(
        QStringLiteral("energy.pane.openSettings"), L::string(QStringLiteral("energy.state.openSettings")),
        [this] {
            if (m_model)
                m_model->openLoginItems();
        },
        m_stateRow);
    rowLayout->addWidget(m_openSettings, 0, Qt::AlignLeft);
    lidLayout->addRow(m_stateRow);
    lidLayout->addRow(secondaryNote(QStringLiteral("energy.pane.note"), lid));
    layout->addWidget(lid);

    auto* battery = ui::PaneControls::section(QStringLiteral("energy.pane.battery"),
                                              L::string(QStringLiteral("energy.pane.battery")), this);
    QFormLayout* batteryLayout = ui::PaneControls::formOf(*battery);
    m_batteryToggle = ui::PaneControls::toggle(
        QStringLiteral("energy.pane.batteryToggle"), L::string(QStringLiteral("energy.pane.batteryToggle")), false,
        [this](bool on) {
            if (m_model)
                m_model->setStayAwakeOnBattery(on);
            refresh();
        },
        battery);
    batteryLayout->addRow(m_batteryToggle);
    auto* floorRow = new QHBoxLayout();
    m_floorLabel = new QLabel(battery);
    m_floorLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    identify(*m_floorLabel, QStringLiteral("energy.pane.batteryFloor.label"), QString());
    m_floor = new QSpinBox(battery);
    m_floor->setRange(15, 95);
    m_floor->setSingleStep(5);
    m_floor->setKeyboardTracking(false);
    ui::PaneControls::wheelOnlyWithFocus(*m_floor);
    identify(*m_floor, QStringLiteral("energy.pane.batteryFloor"), QString());
    connect(m_floor, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_refreshing || !m_model)
            return;
        m_model->setBatteryFloor(value);
        refresh();
    });
    floorRow->addWidget(m_floorLabel, 1);
    floorRow->addWidget(m_floor);
    batteryLayout->addRow(floorRow);
    batteryLayout->addRow(secondaryNote(QStringLiteral("energy.pane.batteryHelp"), battery));
    layout->addWidget(battery);
    layout->addStretch(1);

    connect(model, &EnergyPaneModel::settingsChanged, this, &EnergyPane::refresh);
    connect(model, &EnergyPaneModel::helperStateChanged, this, &EnergyPane::refreshState);
    connect(model, &EnergyPaneModel::showsConsentChanged, this, &EnergyPane::followConsent);
    refresh();
}

EnergyPane::~EnergyPane()
{
    delete m_consent;
}

void EnergyPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_model)
        m_model->paneDidAppear();
    if (m_model && m_model->showsConsent())
        followConsent(true);
}

void EnergyPane::refresh()
{
    if (!m_model)
        return;
    const EnergySettings& s = m_model->settings();
    const bool awake = s.lidPolicyOnAC() == LidPolicy::stayAwake;
    m_refreshing = true;
    const auto cases = allCases<LidPolicy>();
    for (size_t i = 0; i < cases.size(); ++i) {
        if (cases[i] == s.lidPolicyOnAC())
            m_lidGroup->button(int(i))->setChecked(true);
    }
    ui::PaneControls::showState(*m_batteryToggle, s.stayAwakeOnBattery());
    m_batteryToggle->setEnabled(awake);
    m_floor->setValue(int(s.batteryFloorPercent()));
    m_floor->setEnabled(awake && s.stayAwakeOnBattery());
    // The words name the box's value: greyed with it.
    m_floorLabel->setEnabled(m_floor->isEnabled());
    const QString floorText = L::string(QStringLiteral("energy.pane.batteryFloor")).arg(s.batteryFloorPercent());
    m_floorLabel->setText(floorText);
    m_floor->setAccessibleName(floorText);
    m_refreshing = false;
    refreshState();
}

void EnergyPane::refreshState()
{
    if (!m_model)
        return;
    const bool awake = m_model->settings().lidPolicyOnAC() == LidPolicy::stayAwake;
    const auto line = EnergyStateLine::of(m_model->helperState());
    m_stateRow->setVisible(awake && line.has_value());
    if (!line)
        return;
    const QColor tint = ui::SystemPalette::color(line->isWarning ? ui::SystemColor::yellow : ui::SystemColor::green);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setPen(tint);
        painter.setBrush(tint);
        ui::SymbolImages::draw(painter, line->symbolName, QPointF(8, 8), 14, tint);
    }
    m_stateIcon->setPixmap(pixmap);
    m_stateText->setText(line->text);
    identify(*m_stateText, QStringLiteral("energy.pane.state"), line->text);
    m_openSettings->setVisible(line->offersSettings);
}

void EnergyPane::followConsent(bool shows)
{
    if (!shows) {
        if (m_consent)
            m_consent->hide();
        return;
    }
    if (m_consent || !isVisible())
        return;
    auto* box = new QMessageBox(QMessageBox::Information, L::string(QStringLiteral("energy.consent.title")),
                                L::string(QStringLiteral("energy.consent.title")), QMessageBox::NoButton, window());
    m_consent = box;
    identify(*box, QStringLiteral("energy.consent"), box->text());
    box->setInformativeText(L::string(QStringLiteral("energy.consent.message")));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QString continueText = L::string(QStringLiteral("energy.consent.continue"));
    QPushButton* yes = box->addButton(continueText, QMessageBox::AcceptRole);
    identify(*yes, QStringLiteral("energy.consent.continue"), continueText);
    const QString cancelText = L::string(QStringLiteral("energy.consent.cancel"));
    QPushButton* no = box->addButton(cancelText, QMessageBox::RejectRole);
    identify(*no, QStringLiteral("energy.consent.cancel"), cancelText);
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    connect(box, &QMessageBox::finished, this, [this, box, yes, no] {
        if (!m_model)
            return;
        if (box->clickedButton() == yes)
            m_model->confirmConsent();
        else if (box->clickedButton() == no)
            m_model->cancelConsent();
        else
            m_model->dismissConsent();
    });
    box->open();
}

}  // namespace qv::energy

#include "moc_EnergyPane.cpp"
