// qvctl input watch [--escape]: the global input listener from outside. Prints one line per pointer event until
// killed: "press BUTTON X Y", "release BUTTON X Y", "motion X Y" (coalesced), with BUTTON "left", "middle",
// "right" or X's logical button number, and X Y the position in logical pixels. With --escape it also prints
// "escape" for each Escape pressed anywhere, and nothing about any other key. "watching" goes to stderr once the
// listener listens (with --escape: once the server holds the key selection); without XInput 2.2 it prints
// "unavailable" and exits 1.

#include <QCoreApplication>

#include "Commands.h"
#include "PlatformX11/Input/GlobalInputListener.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using qv::platform::GlobalPointerEvent;

QString buttonName(int button)
{
    switch (button) {
    case 1:
        return QStringLiteral("left");
    case 2:
        return QStringLiteral("middle");
    case 3:
        return QStringLiteral("right");
    default:
        return QString::number(button);
    }
}

QString describe(const GlobalPointerEvent& event)
{
    const QString position = QString::number(event.position.x()) + u' ' + QString::number(event.position.y());
    switch (event.kind) {
    case GlobalPointerEvent::Kind::press:
        return QStringLiteral("press ") + buttonName(event.button) + u' ' + position;
    case GlobalPointerEvent::Kind::release:
        return QStringLiteral("release ") + buttonName(event.button) + u' ' + position;
    case GlobalPointerEvent::Kind::motion:
        break;
    }
    return QStringLiteral("motion ") + position;
}

int inputWatch(const QStringList& args)
{
    const bool escape = args == QStringList{QStringLiteral("--escape")};
    if (!args.isEmpty() && !escape)
        return wrongLine();
    qv::platform::GlobalInputListener listener(qv::windowkit::PixelScale(1.0));
    const auto pointer = listener.observePointer([](const GlobalPointerEvent& event) { out(describe(event)); });
    if (!pointer) {
        out(QStringLiteral("unavailable"));
        return 1;
    }
    std::optional<qv::Subscription> keys;
    if (escape) {
        QObject::connect(&listener, &qv::platform::GlobalInputListener::rawKeySelectionChanged, &listener,
                         [](bool selected) {
                             if (selected)
                                 err(QStringLiteral("watching"));
                         });
        keys = listener.observeEscape([] { out(QStringLiteral("escape")); });
    } else {
        err(QStringLiteral("watching"));
    }
    return QCoreApplication::exec();
}

const Verb kInputVerbs[] = {
    {"watch",
     "[--escape]   pointer presses, releases and motion seen anywhere (and Escape), one a line until killed; "
     "\"unavailable\" and exit 1 without XInput 2.2",
     inputWatch},
};

}  // namespace

Subcommand inputSubcommand()
{
    return {"input", "the global input listener", {kInputVerbs}};
}

}  // namespace qvctl
