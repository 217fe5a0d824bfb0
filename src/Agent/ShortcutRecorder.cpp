#include "Agent/ShortcutRecorder.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ShortcutRecorderModel.h"
#include "QuorvelleCore/Modules/ModuleCoordinator.h"
#include "QuorvelleUI/KeyRecording.h"
#include "QuorvelleUI/AlertLine.h"
#include "QuorvelleUI/PaneControls.h"

namespace qv::agent {

namespace {

/// X reports each modifier key as a key press of its own; only the key they go with is judged.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

}  // namespace

ShortcutRecorder::ShortcutRecorder(AppDelegate& app, QString ownerID, QString actionID, QString actionTitle,
                                   std::optional<HotkeyBinding> current, QWidget* parent)
    : QWidget(parent), m_app(app), m_ownerID(std::move(ownerID)), m_actionID(std::move(actionID)),
      m_actionTitle(std::move(actionTitle)), m_current(current)
{
    const QString suffix = m_ownerID + u'.' + m_actionID;
    setObjectName(QStringLiteral("prefs.shortcuts.recorder.") + suffix);
    setAccessibleName(m_actionTitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("prefs.shortcuts.record.") + suffix);
    layout->addWidget(m_button, 0, Qt::AlignRight);
    m_messageLabel = ui::PaneControls::alertLine(QStringLiteral("prefs.shortcuts.message.") + suffix, this);
    m_messageLabel->setAlignment(Qt::AlignRight);
    layout->addWidget(m_messageLabel);
    m_recording = new KeyRecording(*m_button, KeyRecording::Grab::keyboard, this);
    connect(m_recording, &KeyRecording::started, this, [this] {
        m_message.reset();
        refresh();
    });
    connect(m_recording, &KeyRecording::stopped, this, &ShortcutRecorder::refresh);
    connect(m_recording, &KeyRecording::pressed, this, &ShortcutRecorder::handle);
    connect(&m_app.model(), &AppModel::languageVersionChanged, this, &ShortcutRecorder::refresh);
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    stop();
}

bool ShortcutRecorder::isRecording() const
{
    return m_recording->isOn();
}

void ShortcutRecorder::start()
{
    m_recording->start();
}

void ShortcutRecorder::stop()
{
    m_recording->stop();
}

void ShortcutRecorder::showBinding(const std::optional<HotkeyBinding>& binding, const std::optional<QString>& message)
{
    m_binding = binding;
    m_current = binding;
    m_message = message;
    refresh();
}

void ShortcutRecorder::hideEvent(QHideEvent* event)
{
    stop();
    QWidget::hideEvent(event);
}

std::optional<HotkeyBinding> ShortcutRecorder::displayed() const
{
    return m_binding ? m_binding : m_current;
}

void ShortcutRecorder::handle(const QKeyEvent& event)
{
    if (isModifierKey(event.key()))
        return;
    const std::optional<KeyCode> key = keyCodeFromX11Keycode(event.nativeScanCode());
    if (key == KeyCode::escape) {
        m_message.reset();
        stop();
        return;
    }
    if (!key) {
        m_message = L::string(QStringLiteral("prefs.shortcuts.reserved"));
        stop();
        return;
    }
    ShortcutRecorderModel model{displayed(), m_ownerID, m_actionID, m_app.coordinator().declaredRegistry()};
    const ShortcutProposal proposal = model.propose(*key, ModifierCombo::fromQt(event.modifiers()));
    std::visit(overloaded{
                   [this](const proposal::Accepted& accepted) {
                       m_binding = accepted.binding;
                       m_message.reset();
                       stop();
                       Q_EMIT bindingAccepted(accepted.binding);
                   },
                   [this](const proposal::Conflict& conflict) {
                       m_message = L::string(QStringLiteral("prefs.shortcuts.conflict"))
                                       .arg(m_app.displayName(conflict.existing.ownerID));
                       stop();
                   },
                   [this](const proposal::RejectedNoModifier&) {
                       m_message = L::string(QStringLiteral("prefs.shortcuts.noModifier"));
                       refresh();
                   },
                   [this](const proposal::RejectedReservedBySystem&) {
                       m_message = L::string(QStringLiteral("prefs.shortcuts.reserved"));
                       refresh();
                   },
               },
               proposal);
}

void ShortcutRecorder::refresh()
{
    QString title;
    if (isRecording())
        title = L::string(QStringLiteral("prefs.shortcuts.recording"));
    else if (const auto binding = displayed())
        title = binding->displayName();
    else
        title = L::string(QStringLiteral("prefs.shortcuts.unassigned"));
    m_button->setText(title);
    m_button->setAccessibleName(L::string(QStringLiteral("prefs.shortcuts.recordFor")).arg(m_actionTitle));
    m_button->setAccessibleDescription(title);
    m_messageLabel->say(m_message.value_or(QString()));
}

}  // namespace qv::agent

#include "moc_ShortcutRecorder.cpp"
