#include "QuorvelleCoreUI/ModuleEnableSection.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/L.h"

namespace qv {

ModuleEnableSection::ModuleEnableSection(std::optional<ModuleEnableControls> controls, QWidget* parent)
    : QWidget(parent), m_controls(std::move(controls))
{
    setObjectName(QStringLiteral("moduleEnableSection"));
    if (!m_controls) {
        hide();
        return;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const QString enabledText = L::string(QStringLiteral("prefs.general.moduleEnabled"));
    m_enabled = new QCheckBox(enabledText, this);
    m_enabled->setObjectName(QStringLiteral("prefs.general.moduleEnabled.") + m_controls->moduleID);
    m_enabled->setAccessibleName(enabledText);
    layout->addWidget(m_enabled);
    connect(m_enabled, &QCheckBox::toggled, this, &ModuleEnableSection::onEnabledToggled);

    if (m_controls->keepInDock) {
        const QString keepText = L::string(QStringLiteral("prefs.module.keepInDock"));
        m_keepInDock = new QCheckBox(keepText, this);
        m_keepInDock->setObjectName(QStringLiteral("prefs.module.keepInDock.") + m_controls->moduleID);
        m_keepInDock->setAccessibleName(keepText);
        layout->addWidget(m_keepInDock);
        connect(m_keepInDock, &QCheckBox::toggled, this, &ModuleEnableSection::onKeepInDockToggled);

        const QString noteText = L::string(QStringLiteral("prefs.module.keepInDock.note"));
        m_note = new QLabel(noteText, this);
        m_note->setObjectName(QStringLiteral("prefs.module.keepInDock.note.") + m_controls->moduleID);
        m_note->setAccessibleName(noteText);
        m_note->setWordWrap(true);
        QFont caption = m_note->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        m_note->setFont(caption);
        m_note->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(m_note);
    }
    refresh();
}

void ModuleEnableSection::refresh()
{
    if (!m_controls)
        return;
    const bool enabled = m_controls->isEnabled();
    {
        const QSignalBlocker blocker(m_enabled);
        m_enabled->setChecked(enabled);
    }
    if (m_keepInDock) {
        const QSignalBlocker blocker(m_keepInDock);
        m_keepInDock->setChecked(m_controls->keepInDock->isOn());
        m_keepInDock->setEnabled(enabled);
    }
}

void ModuleEnableSection::showEvent(QShowEvent* event)
{
    refresh();
    QWidget::showEvent(event);
}

void ModuleEnableSection::onEnabledToggled(bool on)
{
    m_controls->setEnabled(on);
    refresh();
}

void ModuleEnableSection::onKeepInDockToggled(bool on)
{
    m_controls->keepInDock->set(on);
    refresh();
}

}  // namespace qv

#include "moc_ModuleEnableSection.cpp"
