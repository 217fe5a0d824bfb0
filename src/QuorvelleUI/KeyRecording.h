#pragma once

#include <QObject>

class QEvent;
class QKeyEvent;
class QPushButton;

namespace qv::agent {

/// The recording of one key combination that a button of the preferences window starts and stops, shared by
/// the shortcut recorders of every pane.
///
/// While it runs, an application event filter swallows every key event, so that no shortcut and no other
/// control sees one, and hands each press on through `pressed`. With `Grab::keyboard` it also grabs the keyboard
/// for the button, so that combinations other clients hold reach it. A click of the button starts or stops it;
/// the preferences window closing stops it. Every stop releases the grab and removes the filter. Main thread only.
class KeyRecording final : public QObject {
    Q_OBJECT

public:
    enum class Grab { none, keyboard };

    KeyRecording(QPushButton& button, Grab grab, QObject* parent);
    ~KeyRecording() override;

    bool isOn() const { return m_on; }
    void start();
    void stop();

Q_SIGNALS:
    /// Once per start, after the filter is in place.
    void started();
    /// Once per stop, after the filter is gone.
    void stopped();
    void pressed(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* m_button;
    Grab m_grab;
    bool m_on = false;
};

}  // namespace qv::agent
