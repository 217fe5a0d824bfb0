// The diagnostic dump of a process's X window tree.

#include <QTextBoundaryFinder>

#include <xcb/xcb.h>

#include "WindowKitX11/WindowDetails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

namespace {

constexpr qsizetype kMaxTitleCharacters = 80;

/// At most 80 user-perceived characters, then "…".
QString shortened(const QString& title)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    qsizetype characters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++characters == kMaxTitleCharacters) {
            const qsizetype end = finder.position();
            return end < title.size() ? title.left(end) + QChar(0x2026) : title;
        }
    }
    return title;
}

QString line(int depth, const QString& role, const std::optional<QString>& subrole, const QString& title,
             const std::optional<QRectF>& frame)
{
    QStringList parts{role};
    if (subrole)
        parts.append(u'[' + *subrole + u']');
    if (!title.isEmpty())
        parts.append(u'"' + shortened(title) + u'"');
    if (frame)
        parts.append(X11WindowService::describe(*frame));
    return QString(depth * 2, u' ') + parts.join(u' ');
}

}  // namespace

QStringList X11WindowService::accessibilityTreeDump(qint32 pid, int maxDepth)
{
    m_identities.beginPass();
    QStringList lines;
    QList<WindowDetails> windows;
    if (const auto stacking = clientStacking()) {
        for (WindowDetails& d : WindowDetailsReader::read(*m_connection, *stacking, WindowDetailsReader::All)) {
            if (d.pid() == pid && isApplicationWindow(d, false))
                windows.append(std::move(d));
        }
    }
    const QString appName = windows.isEmpty() ? AppIdentityResolver::commandName(pid) : identity(windows.first()).name;
    lines.append(line(0, QStringLiteral("AXApplication"), std::nullopt, appName, std::nullopt));
    if (maxDepth < 1)
        return lines;

    // Subwindows, depth first, each level one bounded batch.
    std::function<void(quint32, int)> children = [&](quint32 parent, int depth) {
        auto tree = m_connection->reply<xcb_query_tree_reply_t>(xcb_query_tree(m_connection->raw(), parent),
                                                                X11WindowConnection::Deadline::fromNow());
        if (!tree)
            return;
        const xcb_window_t* ids = xcb_query_tree_children(tree.get());
        const QList<quint32> kids(ids, ids + xcb_query_tree_children_length(tree.get()));
        const QList<WindowDetails> details = WindowDetailsReader::read(
            *m_connection, kids, WindowDetailsReader::Geometry | WindowDetailsReader::Description);
        for (const WindowDetails& d : details) {
            std::optional<QRectF> frame;
            if (d.clientGeometry)
                frame = m_scale.toLogical(*d.clientGeometry);
            lines.append(line(depth, QStringLiteral("?"), std::nullopt, d.title.value_or(QString()), frame));
            if (depth < maxDepth)
                children(d.window, depth + 1);
        }
    };
    for (const WindowDetails& d : std::as_const(windows)) {
        const QString title = d.title.value_or(QString());
        std::optional<QRectF> frame;
        if (const auto outer = d.outerFrame())
            frame = m_scale.toLogical(*outer);
        lines.append(line(1, QStringLiteral("AXWindow"), subrole(d, title, frame.value_or(QRectF())), title, frame));
        if (maxDepth > 1)
            children(d.window, 2);
    }
    return lines;
}

}  // namespace qv::windowkit
