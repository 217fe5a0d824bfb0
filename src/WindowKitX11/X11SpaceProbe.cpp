#include "WindowKitX11/X11SpaceProbe.h"

#include <QPointer>

#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"

namespace qv::windowkit {

QList<quint64> X11SpaceProbe::spacesOf(std::optional<quint32> desktop, quint32 desktopCount)
{
    if (!desktop)
        return {};
    if (*desktop != allDesktops)
        return {quint64(*desktop)};
    QList<quint64> all;
    for (quint32 d = 0; d < desktopCount && d < 1024; ++d)
        all.append(d);
    return all;
}

SpaceProbe X11SpaceProbe::make(X11WindowConnection& connection)
{
    const auto current =
        WindowDetailsReader::cardinals(connection, connection.root(), connection.atom(X11Atom::NetCurrentDesktop), 1);
    if (!current || current->isEmpty())
        return SpaceProbe(std::nullopt);
    const QPointer<X11WindowConnection> guard(&connection);
    SpaceProbe::PrivateAPI api;
    api.spaces = [guard](quint32 window) -> QList<quint64> {
        if (!guard)
            return {};
        const auto deadline = X11WindowConnection::Deadline::fromNow();
        const auto desktop =
            WindowDetailsReader::cardinals(*guard, window, guard->atom(X11Atom::NetWmDesktop), 1, deadline);
        const auto count = WindowDetailsReader::cardinals(*guard, guard->root(),
                                                          guard->atom(X11Atom::NetNumberOfDesktops), 1, deadline);
        return spacesOf(desktop && !desktop->isEmpty() ? std::optional(desktop->first()) : std::nullopt,
                        count && !count->isEmpty() ? count->first() : 1);
    };
    api.activeSpaces = [guard]() -> QSet<quint64> {
        if (!guard)
            return {};
        const auto current =
            WindowDetailsReader::cardinals(*guard, guard->root(), guard->atom(X11Atom::NetCurrentDesktop), 1);
        if (!current || current->isEmpty())
            return {};
        return {quint64(current->first())};
    };
    return SpaceProbe(std::move(api));
}

SpaceProbe X11SpaceProbe::fromDesktops(QHash<quint32, std::optional<quint32>> desktops, quint32 desktopCount,
                                       quint32 currentDesktop)
{
    SpaceProbe::PrivateAPI api;
    api.spaces = [desktops = std::move(desktops), desktopCount](quint32 window) {
        return spacesOf(desktops.value(window), desktopCount);
    };
    api.activeSpaces = [currentDesktop] { return QSet<quint64>{quint64(currentDesktop)}; };
    return SpaceProbe(std::move(api));
}

}  // namespace qv::windowkit
