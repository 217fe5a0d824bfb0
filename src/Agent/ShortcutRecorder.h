#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "QuorvelleCore/Keys/HotkeyBinding.h"

class QKeyEvent;
class QPushButton;

namespace qv::ui {
class AlertLine;
}

namespace qv::agent {

class AppDelegate;
class KeyRecording;

/// The button at the end of a shortcuts row that records a new key combination for one module action.
///
/// While recording it grabs the keyboard and swallows every key event of the application through an
/// application event filter, so that combinations held by the agent's own hot keys, the window manager or
/// other clients reach it and no key reaches another control. The key is read from the event's X keycode, the
/// modifiers from Qt's. Presses of the modifier keys alone are not judged. Each other press is judged against
/// the claims every registered module declares: Escape ends recording unchanged, a key outside the key table
/// ends it with the reserved text, a combination without a modifier or one the system keeps shows its text and
/// goes on recording, a conflict names the module that holds it and ends recording, and an accepted
/// combination is shown and reported through `bindingAccepted`. Every way recording ends (the button, those
/// presses, the recorder hidden or destroyed, the preferences window closing) releases the grab and removes
/// the filter. Main thread only.
class ShortcutRecorder final : public QWidget {
    Q_OBJECT

public:
    ShortcutRecorder(AppDelegate& app, QString ownerID, QString actionID, QString actionTitle,
                     std::optional<HotkeyBinding> current, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const;
    void start();
    void stop();
    /// Shows `binding` as the action's binding and `message` under the button (none: no message), as after a
    /// re-binding the module did not take.
    void showBinding(const std::optional<HotkeyBinding>& binding, const std::optional<QString>& message);

Q_SIGNALS:
    /// Once per accepted recording, after recording stopped.
    void bindingAccepted(const qv::HotkeyBinding& binding);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void handle(const QKeyEvent& event);
    std::optional<HotkeyBinding> displayed() const;
    void refresh();

    AppDelegate& m_app;
    QString m_ownerID;
    QString m_actionID;
    QString m_actionTitle;
    std::optional<HotkeyBinding> m_current;
    KeyRecording* m_recording = nullptr;
    std::optional<QString> m_message;
    std::optional<HotkeyBinding> m_binding;
    QPushButton* m_button = nullptr;
    ui::AlertLine* m_messageLabel = nullptr;
};

}  // namespace qv::agent
