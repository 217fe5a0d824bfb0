#include "Switcher/EventTapCapture.h"

#include <QCoreApplication>
#include <QPointer>

#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv::switcher {

EventTapCapture::EventTapCapture(TapCore::MakePort makePort, TapCore::Uptime uptime, TapCore::Waits waits,
                                 QObject* parent)
    : HotkeyCapturing(parent), m_makePort(std::move(makePort)), m_uptime(std::move(uptime)), m_waits(waits)
{
}

EventTapCapture::~EventTapCapture()
{
    if (m_core)
        m_core->stop();
}

Expected<void, EventTapError> EventTapCapture::start(const QList<SwitcherBinding>& bindings)
{
    QV_ASSERT_MAIN_THREAD();
    // A key without a modifier would be taken from every application: such a binding is never tapped.
    m_bindings = bindings;
    m_bindings.removeIf([](const SwitcherBinding& b) { return b.modifiers().isEmpty(); });
    if (m_core) {
        m_core->setBindings(m_bindings);
        return {};
    }
    // Posted to the application object, which outlives every capture, so that all results keep one order; a
    // result that arrives after the capture is gone is dropped.
    auto deliver = [capture = QPointer<EventTapCapture>(this)](const TapEvent& event) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [capture, event] {
                if (capture)
                    capture->receive(event);
            },
            Qt::QueuedConnection);
    };
    auto core = std::make_unique<TapCore>(std::move(deliver), m_makePort, m_uptime, m_waits);
    core->setBindings(m_bindings);
    m_lastHotkeySerial = 0;
    if (auto started = core->start(); !started)
        return started;
    m_core = std::move(core);
    return {};
}

void EventTapCapture::endSession()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_core)
        m_core->endSession(m_lastHotkeySerial);
}

void EventTapCapture::stop()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_core) {
        m_core->stop();
        m_core.reset();
    }
    m_lastHotkeySerial = 0;
    disconnectReceivers();
}

void EventTapCapture::receive(const TapEvent& event)
{
    if (const auto* hotkey = std::get_if<tapevent::Hotkey>(&event)) {
        m_lastHotkeySerial = hotkey->serial;
        Q_EMIT hotkeyPressed(hotkey->binding);
    } else if (const auto* timeouts = std::get_if<tapevent::ExcessiveTimeouts>(&event)) {
        Q_EMIT excessiveTimeouts(timeouts->count);
    } else if (const auto* held = std::get_if<tapevent::HeldElsewhere>(&event)) {
        Q_EMIT heldElsewhereChanged(held->bindings);
    } else if (std::holds_alternative<tapevent::ModifierRelease>(event)) {
        Q_EMIT modifierReleased();
    } else {
        Q_EMIT escapePressed();
    }
}

}  // namespace qv::switcher

#include "moc_EventTapCapture.cpp"
