// qvctl switcher tap [--bindings BINDINGS]: the switcher's keyboard capture on the display, until killed. Prints
// one line per result, in the order the capture reports them on the main thread:
//   hotkey INDEX serial=N   the binding at INDEX of BINDINGS (default: the four defaults) was pressed; N is the
//                           tap's count of consumed presses
//   release                 the modifiers that opened the session were released
//   escape                  Escape was pressed during a session
//   timeouts N              the tap was cut off N times within a minute
//   refused BINDING         another client holds BINDING (stored form), which is left out
// "tapping" goes to stderr once the capture runs; a capture that cannot start prints "tapCreationFailed" (exit 1).

#include <QCoreApplication>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "Switcher/EventTapCapture.h"
#include "Switcher/HotkeyCapture.h"
#include "SwitcherX11/X11TapPort.h"

namespace qvctl {

int switcherTap(const QStringList& args)
{
    using namespace qv::switcher;
    namespace json = qv::json;
    QList<SwitcherBinding> bindings = HotkeyCapture::defaultBindings();
    if (args.size() == 2 && args[0] == QLatin1String("--bindings")) {
        const auto decoded = json::decodeBytes<QList<SwitcherBinding>>(args[1].toUtf8());
        if (!decoded) {
            err(QStringLiteral("qvctl switcher: BINDINGS: ") + decoded.error().description);
            return 2;
        }
        bindings = *decoded;
        // A key without a modifier would be taken from every application while the tap runs; the agent drops
        // such a binding from its settings, and this verb refuses it.
        for (const SwitcherBinding& binding : bindings) {
            if (binding.modifiers().isEmpty()) {
                err(QStringLiteral("qvctl switcher: BINDINGS: atalho sem modificador recusado: ")
                    + QString::fromUtf8(json::toBytes(binding.toJson())));
                return 1;
            }
        }
    } else if (!args.isEmpty()) {
        return wrongLine();
    }
    // Refusals come from the tap thread; they are printed from the main thread with the rest.
    auto refused = [](const SwitcherBinding& binding) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [text = QString::fromUtf8(json::toBytes(binding.toJson()))] { out(QStringLiteral("refused ") + text); },
            Qt::QueuedConnection);
    };
    EventTapCapture capture(systemPortReporting(refused));
    QObject::connect(&capture, &HotkeyCapturing::hotkeyPressed, &capture, [&capture](const SwitcherBinding& b) {
        out(QStringLiteral("hotkey %1 serial=%2").arg(capture.bindings().indexOf(b)).arg(capture.lastHotkeySerial()));
    });
    QObject::connect(&capture, &HotkeyCapturing::modifierReleased, &capture, [] { out(QStringLiteral("release")); });
    QObject::connect(&capture, &HotkeyCapturing::escapePressed, &capture, [] { out(QStringLiteral("escape")); });
    QObject::connect(&capture, &HotkeyCapturing::excessiveTimeouts, &capture,
                     [](qint64 count) { out(QStringLiteral("timeouts %1").arg(count)); });
    if (!capture.start(bindings)) {
        out(QStringLiteral("tapCreationFailed"));
        return 1;
    }
    err(QStringLiteral("tapping"));
    return QCoreApplication::exec();
}

}  // namespace qvctl
