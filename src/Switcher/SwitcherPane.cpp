#include "Switcher/SwitcherPane.h"

#include <cmath>

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleUI/AlertLine.h"
#include "QuorvelleUI/KeyRecording.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/ThumbnailActionsSection.h"
#include "Switcher/HotkeyCapture.h"
#include "Switcher/SwitcherPaneModel.h"

namespace qv::switcher {

namespace {

namespace Controls = ui::PaneControls;

using L::text;

void setChecked(QWidget* toggle, bool on)
{
    auto* box = static_cast<QCheckBox*>(toggle);
    if (box->isChecked() == on)
        return;
    const QSignalBlocker block(box);
    box->setChecked(on);
}

}  // namespace

QString bindingLabelKey(const SwitcherBinding& binding)
{
    if (binding.mode == SwitcherMode::applications)
        return binding.reverse ? QStringLiteral("switcher.pane.binding.applicationsReverse")
                               : QStringLiteral("switcher.pane.binding.applications");
    return binding.reverse ? QStringLiteral("switcher.pane.binding.windowsReverse")
                           : QStringLiteral("switcher.pane.binding.windows");
}

SwitcherBindingRecorderButton::SwitcherBindingRecorderButton(SwitcherPaneModel& model, const SwitcherBinding& binding,
                                                             QWidget* parent)
    : QWidget(parent), m_model(&model), m_binding(binding)
{
    const QString label = bindingLabelKey(binding);
    Controls::identify(*this, QStringLiteral("switcher.pane.recorder.") + label, L::string(label));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_button = Controls::button(
        QStringLiteral("prefs.shortcuts.recordFor.") + label, QString(), [] {}, this,
        L::string(QStringLiteral("prefs.shortcuts.recordFor")).arg(L::string(label)));
    QFont mono = m_button->font();
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    m_button->setFont(mono);
    layout->addWidget(m_button, 0, Qt::AlignRight);
    m_messageLabel = Controls::alertLine(QStringLiteral("switcher.pane.recorder.message.") + label, this);
    m_messageLabel->setAlignment(Qt::AlignRight);
    layout->addWidget(m_messageLabel);
    m_recording = new agent::KeyRecording(*m_button, agent::KeyRecording::Grab::none, this);
    connect(m_recording, &agent::KeyRecording::started, this, [this] {
        m_message.reset();
        refresh();
    });
    connect(m_recording, &agent::KeyRecording::stopped, this, &SwitcherBindingRecorderButton::refresh);
    connect(m_recording, &agent::KeyRecording::pressed, this, &SwitcherBindingRecorderButton::handle);
    refresh();
}

SwitcherBindingRecorderButton::~SwitcherBindingRecorderButton()
{
    stop();
}

bool SwitcherBindingRecorderButton::isRecording() const
{
    return m_recording->isOn();
}

void SwitcherBindingRecorderButton::start()
{
    m_recording->start();
}

void SwitcherBindingRecorderButton::stop()
{
    m_recording->stop();
}

void SwitcherBindingRecorderButton::hideEvent(QHideEvent* event)
{
    stop();
    QWidget::hideEvent(event);
}

void SwitcherBindingRecorderButton::handle(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        // A modifier alone is the start of a combination, not one.
        return;
    default:
        break;
    }
    const std::optional<KeyCode> key = keyCodeFromX11Keycode(event.nativeScanCode());
    if (key == KeyCode::escape) {
        stop();
        return;
    }
    if (!key) {
        m_message = text("prefs.shortcuts.reserved");
        stop();
        return;
    }
    if (!m_model) {
        stop();
        return;
    }
    const SwitcherBindingProposal verdict = m_model->record(*key, ModifierCombo::fromQt(event.modifiers()), m_binding);
    std::visit(
        overloaded{
            [this](const bindingproposal::Accepted&) { stop(); },
            [this](const bindingproposal::Duplicate& duplicate) {
                m_message =
                    text("switcher.pane.shortcuts.duplicate").arg(L::string(bindingLabelKey(duplicate.existing)));
                stop();
            },
            [this](const bindingproposal::RejectedNoModifier&) {
                m_message = text("prefs.shortcuts.noModifier");
                refresh();
            },
            [this](const bindingproposal::RejectedReservedBySystem&) {
                m_message = text("prefs.shortcuts.reserved");
                stop();
            },
        },
        verdict);
}

void SwitcherBindingRecorderButton::refresh()
{
    const QString title = isRecording() ? text("prefs.shortcuts.recording") : m_binding.base.displayName();
    m_button->setText(title);
    m_button->setAccessibleDescription(title);
    m_messageLabel->say(m_message.value_or(QString()));
}

SwitcherPane::SwitcherPane(SwitcherPaneModel& model, const ModulePaneContext& context, QWidget* parent)
    : QWidget(parent), m_model(&model)
{
    Controls::identify(*this, QStringLiteral("switcher.pane"), L::string(QStringLiteral("module.switcher.name")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ModuleEnableSection(context.enableControls, this));

    QPointer<SwitcherPaneModel> guarded(&model);
    const auto edit = [guarded](std::function<void(SwitcherSettings&)> change) {
        if (guarded)
            guarded->update(change);
    };
    const SwitcherSettings& s = model.settings();

    QGroupBox* list = Controls::section(QStringLiteral("switcher.pane.list"), text("switcher.pane.list"), this);
    QFormLayout* listForm = Controls::formOf(*list);
    auto* applications = new QWidget(list);
    auto* applicationsLayout = new QVBoxLayout(applications);
    applicationsLayout->setContentsMargins(0, 0, 0, 0);
    applicationsLayout->setSpacing(2);
    m_applicationsToggle = Controls::toggle(
        QStringLiteral("switcher.pane.applicationsHotkey"), text("switcher.pane.applicationsHotkey"),
        s.applicationsHotkeyEnabled,
        [edit](bool on) { edit([on](SwitcherSettings& r) { r.applicationsHotkeyEnabled = on; }); }, applications);
    applicationsLayout->addWidget(m_applicationsToggle);
    applicationsLayout->addWidget(Controls::note(QStringLiteral("switcher.pane.applicationsHotkey.note"),
                                                 text("switcher.pane.applicationsHotkey.note"), applications));
    listForm->addRow(applications);
    m_minimizedToggle = Controls::toggle(
        QStringLiteral("switcher.pane.includesMinimized"), text("switcher.pane.includesMinimized"),
        s.filter.includesMinimized,
        [edit](bool on) { edit([on](SwitcherSettings& r) { r.filter.includesMinimized = on; }); }, list);
    listForm->addRow(m_minimizedToggle);
    m_hiddenToggle = Controls::toggle(
        QStringLiteral("switcher.pane.includesHiddenApps"), text("switcher.pane.includesHiddenApps"),
        s.filter.includesHiddenApps,
        [edit](bool on) { edit([on](SwitcherSettings& r) { r.filter.includesHiddenApps = on; }); }, list);
    listForm->addRow(m_hiddenToggle);
    layout->addWidget(list);

    QGroupBox* appearance =
        Controls::section(QStringLiteral("switcher.pane.appearance"), text("switcher.pane.appearance"), this);
    QFormLayout* appearanceForm = Controls::formOf(*appearance);
    auto* size = new QWidget(appearance);
    auto* sizeLayout = new QVBoxLayout(size);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(4);
    m_sizeSlider = new QSlider(Qt::Horizontal, size);
    Controls::identify(*m_sizeSlider, QStringLiteral("switcher.pane.thumbnailSize"),
                       text("switcher.pane.thumbnailSize"));
    // Positions are tens of points, so every value is on the step.
    m_sizeSlider->setRange(int(SwitcherSettings::minThumbnailSize / 10), int(SwitcherSettings::maxThumbnailSize / 10));
    m_sizeSlider->setSingleStep(1);
    m_sizeSlider->setPageStep(1);
    Controls::wheelOnlyWithFocus(*m_sizeSlider);
    m_sizeSlider->setValue(int(std::lround(s.thumbnailSize / 10)));
    connect(m_sizeSlider, &QSlider::valueChanged, this,
            [edit](int position) { edit([position](SwitcherSettings& r) { r.thumbnailSize = position * 10.0; }); });
    sizeLayout->addWidget(m_sizeSlider);
    m_sizeValue = Controls::note(QStringLiteral("switcher.pane.thumbnailSizeValue"), QString(), size);
    sizeLayout->addWidget(m_sizeValue);
    appearanceForm->addRow(text("switcher.pane.thumbnailSize"), size);
    layout->addWidget(appearance);

    m_actions = new ui::ThumbnailActionsSection(s.thumbnailActions, s.greenButtonMode, this);
    connect(m_actions, &ui::ThumbnailActionsSection::actionToggled, this, [edit](ui::ThumbnailAction action, bool on) {
        edit([action, on](SwitcherSettings& r) {
            if (on)
                r.thumbnailActions.insert(action);
            else
                r.thumbnailActions.remove(action);
        });
    });
    connect(m_actions, &ui::ThumbnailActionsSection::greenModeChosen, this,
            [edit](ui::GreenButtonMode mode) { edit([mode](SwitcherSettings& r) { r.greenButtonMode = mode; }); });
    layout->addWidget(m_actions);

    QGroupBox* shortcuts =
        Controls::section(QStringLiteral("switcher.pane.shortcuts"), text("switcher.pane.shortcuts"), this);
    QFormLayout* shortcutsForm = Controls::formOf(*shortcuts);
    m_heldElsewhere = Controls::alertLine(QStringLiteral("switcher.pane.shortcuts.heldElsewhere"), shortcuts);
    shortcutsForm->addRow(m_heldElsewhere);
    m_shortcutRows = new QWidget(shortcuts);
    m_shortcutRows->setObjectName(QStringLiteral("switcher.pane.shortcuts.rows"));
    m_shortcutRows->setAccessibleName(text("switcher.pane.shortcuts"));
    m_shortcutLayout = new QVBoxLayout(m_shortcutRows);
    m_shortcutLayout->setContentsMargins(0, 0, 0, 0);
    shortcutsForm->addRow(m_shortcutRows);
    auto* footer = new QWidget(shortcuts);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addWidget(
        Controls::note(QStringLiteral("switcher.pane.shortcuts.note"), text("switcher.pane.shortcuts.note"), footer),
        1);
    m_restore = Controls::button(
        QStringLiteral("switcher.pane.shortcuts.restore"), text("switcher.pane.shortcuts.restore"),
        [guarded] {
            if (guarded)
                guarded->restoreDefaultBindings();
        },
        footer);
    footerLayout->addWidget(m_restore);
    shortcutsForm->addRow(footer);
    layout->addWidget(shortcuts);
    layout->addStretch(1);

    connect(&model, &SwitcherPaneModel::settingsChanged, this, &SwitcherPane::render);
    connect(&model, &SwitcherPaneModel::heldElsewhereChanged, this, &SwitcherPane::showHeldElsewhere);
    render();
    showHeldElsewhere();
}

void SwitcherPane::showHeldElsewhere()
{
    if (!m_model)
        return;
    QStringList lines;
    for (const SwitcherBinding& binding : m_model->heldElsewhere())
        lines.append(text("switcher.pane.shortcuts.heldElsewhere")
                         .arg(L::string(bindingLabelKey(binding)), binding.base.displayName()));
    m_heldElsewhere->say(lines.join(QLatin1Char('\n')));
}

void SwitcherPane::render()
{
    if (!m_model)
        return;
    const SwitcherSettings& s = m_model->settings();
    setChecked(m_applicationsToggle, s.applicationsHotkeyEnabled);
    setChecked(m_minimizedToggle, s.filter.includesMinimized);
    setChecked(m_hiddenToggle, s.filter.includesHiddenApps);
    const int position = int(std::lround(s.thumbnailSize / 10));
    if (m_sizeSlider->value() != position && !m_sizeSlider->isSliderDown()) {
        const QSignalBlocker block(m_sizeSlider);
        m_sizeSlider->setValue(position);
    }
    m_sizeValue->setText(text("switcher.pane.thumbnailSizeValue").arg(qint64(s.thumbnailSize)));
    m_actions->setValues(s.thumbnailActions, s.greenButtonMode);
    m_restore->setEnabled(s.bindings != HotkeyCapture::defaultBindings());
    if (s.effectiveBindings() != m_shownBindings)
        rebuildShortcuts();
}

void SwitcherPane::rebuildShortcuts()
{
    m_shownBindings = m_model->settings().effectiveBindings();
    while (QLayoutItem* item = m_shortcutLayout->takeAt(0)) {
        if (QWidget* row = item->widget())
            row->deleteLater();
        delete item;
    }
    for (const SwitcherBinding& binding : std::as_const(m_shownBindings)) {
        auto* row = new QWidget(m_shortcutRows);
        const QString label = bindingLabelKey(binding);
        row->setObjectName(QStringLiteral("switcher.pane.row.") + label);
        row->setAccessibleName(L::string(label));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(L::string(label), row);
        Controls::identify(*title, label, L::string(label));
        rowLayout->addWidget(title, 0, Qt::AlignVCenter);
        rowLayout->addStretch(1);
        rowLayout->addWidget(new SwitcherBindingRecorderButton(*m_model, binding, row));
        m_shortcutLayout->addWidget(row);
    }
}

}  // namespace qv::switcher

#include "moc_SwitcherPane.cpp"
