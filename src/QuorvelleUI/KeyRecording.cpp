#include "QuorvelleUI/KeyRecording.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "QuorvelleUI/PreferencesWindowEvents.h"

namespace qv::agent {

KeyRecording::KeyRecording(QPushButton& button, Grab grab, QObject* parent)
    : QObject(parent), m_button(&button), m_grab(grab)
{
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_on)
            stop();
        else
            start();
    });
    connect(&PreferencesWindowEvents::instance(), &PreferencesWindowEvents::willClose, this, &KeyRecording::stop);
}

KeyRecording::~KeyRecording()
{
    if (!m_on)
        return;
    // Gone with its owner: the filter and the grab go, and no one is told.
    QCoreApplication::instance()->removeEventFilter(this);
}

void KeyRecording::start()
{
    if (m_on)
        return;
    m_on = true;
    QCoreApplication::instance()->installEventFilter(this);
    if (m_grab == Grab::keyboard)
        m_button->grabKeyboard();
    Q_EMIT started();
}

void KeyRecording::stop()
{
    if (!m_on)
        return;
    m_on = false;
    if (m_grab == Grab::keyboard)
        m_button->releaseKeyboard();
    QCoreApplication::instance()->removeEventFilter(this);
    Q_EMIT stopped();
}

bool KeyRecording::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
        // Taken, so that no shortcut runs for it.
        event->accept();
        return true;
    case QEvent::KeyPress:
        event->accept();
        Q_EMIT pressed(*static_cast<QKeyEvent*>(event));
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace qv::agent

#include "moc_KeyRecording.cpp"
