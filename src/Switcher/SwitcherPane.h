#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "Switcher/SwitcherBinding.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace qv {
class ModuleEnableSection;
}
namespace qv::ui {
class AlertLine;
class ThumbnailActionsSection;
}
namespace qv::agent {
class KeyRecording;
}

namespace qv::switcher {

class SwitcherPaneModel;

/// The label key of a binding's row: its mode and direction.
QString bindingLabelKey(const SwitcherBinding& binding);

/// Records a new combination for one switcher shortcut. While recording, an application-wide event filter takes
/// every key press, so no other control sees it; recording stops on Escape, on any verdict but a missing
/// modifier, on a second click, when hidden, and when `stop()` is called (the preferences window closing).
class SwitcherBindingRecorderButton final : public QWidget {
    Q_OBJECT
public:
    SwitcherBindingRecorderButton(SwitcherPaneModel& model, const SwitcherBinding& binding, QWidget* parent = nullptr);
    ~SwitcherBindingRecorderButton() override;

    bool isRecording() const;
    std::optional<QString> message() const { return m_message; }
    QPushButton* button() const { return m_button; }

    void start();
    void stop();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void handle(const QKeyEvent& event);
    void refresh();

    QPointer<SwitcherPaneModel> m_model;
    SwitcherBinding m_binding;
    agent::KeyRecording* m_recording = nullptr;
    std::optional<QString> m_message;
    QPushButton* m_button = nullptr;
    ui::AlertLine* m_messageLabel = nullptr;
};

/// The switcher's page in the preferences window: the module switch, the listing switches, the thumbnail size,
/// the hover actions and the shortcuts. Every control writes through the model and shows the stored record. Above
/// the shortcuts, a notice names each shortcut another program keeps for itself, for as long as it does.
class SwitcherPane final : public QWidget {
    Q_OBJECT
public:
    SwitcherPane(SwitcherPaneModel& model, const ModulePaneContext& context, QWidget* parent = nullptr);

private:
    void render();
    void rebuildShortcuts();
    void showHeldElsewhere();

    QPointer<SwitcherPaneModel> m_model;
    QWidget* m_applicationsToggle = nullptr;
    QWidget* m_minimizedToggle = nullptr;
    QWidget* m_hiddenToggle = nullptr;
    QSlider* m_sizeSlider = nullptr;
    QLabel* m_sizeValue = nullptr;
    ui::ThumbnailActionsSection* m_actions = nullptr;
    QWidget* m_shortcutRows = nullptr;
    QVBoxLayout* m_shortcutLayout = nullptr;
    QPushButton* m_restore = nullptr;
    ui::AlertLine* m_heldElsewhere = nullptr;
    QList<SwitcherBinding> m_shownBindings;
};

}  // namespace qv::switcher
