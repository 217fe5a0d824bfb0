// qvctl panel | dock edge|screen|icon-at | lock | editmenu: the overlay kit from outside.
//
//   qvctl panel place CW CH FITW FITH FRAMEW FRAMEH VX VY VW VH [--no-content]
//       The frame an overlay panel shows at, "X Y W H", from its content view's size, the content's fitting size,
//       the panel's current size and the screen's available area (--no-content: a panel without a content view).
//   qvctl dock edge DX DY DW DH SX SY SW SH
//       The edge of the Dock frame on that screen: "bottom", "left" or "right".
//   qvctl dock screen DX DY DW DH -- SX SY SW SH...
//       The screen that holds the Dock, "X Y W H", or "none" without screens.
//   qvctl dock icon-at X Y SNAPSHOT.json
//       The icon under the point as one line of JSON, or "none".
//   qvctl lock watch
//       Prints "lock" each time the screen locks or the screen saver starts, until killed.
//   qvctl editmenu
//       The agent's edit menu, one entry per line: title key, action, key, modifiers and shortcut separated by
//       tabs, or "separator".
// Dock geometry is in the bottom-up space. Numbers run -1,000,000 ... 1,000,000. Bad input: a message and exit 1.

#include <cmath>
#include <optional>

#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleUI/AgentEditMenu.h"
#include "QuorvelleUI/OverlayPlacement.h"
#include "QuorvelleUI/ScreenLockObserver.h"
#include "WindowKit/DockReader.h"

namespace qvctl {

namespace {

constexpr double kOverlayNumberBound = 1'000'000;
constexpr qint64 kSnapshotFileBound = 16 * 1024 * 1024;

std::optional<double> overlayNumber(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < -kOverlayNumberBound || v > kOverlayNumberBound)
        return std::nullopt;
    return v;
}

/// Four numbers from `args` starting at `from`.
std::optional<QRectF> rect(const QStringList& args, qsizetype from)
{
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const auto n = overlayNumber(args.value(from + i));
        if (!n)
            return std::nullopt;
        v[i] = *n;
    }
    return QRectF(v[0], v[1], v[2], v[3]);
}

QString text(const QRectF& r)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QString::number(r.x()), QString::number(r.y()), QString::number(r.width()), QString::number(r.height()));
}

int fail(const QString& message, const char* usage)
{
    err(message);
    err(QString::fromLatin1(usage));
    return 1;
}

const char kPanelUsage[] = "usage: qvctl panel place CW CH FITW FITH FRAMEW FRAMEH VX VY VW VH [--no-content]";
const char kDockUsage[] = "usage: qvctl dock edge DX DY DW DH SX SY SW SH | screen DX DY DW DH -- SX SY SW SH... | "
                          "icon-at X Y SNAPSHOT.json";

}  // namespace

int panel(const QStringList& args)
{
    const bool noContent = args.size() == 12 && args[11] == QLatin1String("--no-content");
    if (args.value(0) != QLatin1String("place") || (args.size() != 11 && !noContent))
        return fail(QStringLiteral("qvctl panel: wrong arguments"), kPanelUsage);
    const auto sizes = rect(args, 1);
    const auto frame = overlayNumber(args[5]);
    const auto frameH = overlayNumber(args[6]);
    const auto visible = rect(args, 7);
    if (!sizes || !frame || !frameH || !visible)
        return fail(QStringLiteral("qvctl panel: a number is missing or out of range"), kPanelUsage);
    const QSizeF content = noContent ? QSizeF(0, 0) : QSizeF(sizes->x(), sizes->y());
    const QSizeF fitting = noContent ? QSizeF(0, 0) : QSizeF(sizes->width(), sizes->height());
    out(text(qv::ui::OverlayPlacement::frame(content, fitting, QSizeF(*frame, *frameH), *visible)));
    return 0;
}

int dockGeometry(const QStringList& args)
{
    using qv::windowkit::DockReader;
    const QString verb = args.value(0);
    if (verb == QLatin1String("edge")) {
        const auto dock = rect(args, 1);
        const auto screen = rect(args, 5);
        if (args.size() != 9 || !dock || !screen)
            return fail(QStringLiteral("qvctl dock edge: wrong arguments"), kDockUsage);
        out(qv::rawString(DockReader::edge(*dock, *screen)));
        return 0;
    }
    if (verb == QLatin1String("screen")) {
        const auto dock = rect(args, 1);
        if (!dock || args.value(5) != QLatin1String("--") || (args.size() - 6) % 4 != 0)
            return fail(QStringLiteral("qvctl dock screen: wrong arguments"), kDockUsage);
        QList<QRectF> screens;
        for (qsizetype i = 6; i < args.size(); i += 4) {
            const auto screen = rect(args, i);
            if (!screen)
                return fail(QStringLiteral("qvctl dock screen: a number is out of range"), kDockUsage);
            screens.append(*screen);
        }
        const auto found = DockReader::screenFrame(*dock, screens);
        out(found ? text(*found) : QStringLiteral("none"));
        return 0;
    }
    if (verb == QLatin1String("icon-at")) {
        const auto x = overlayNumber(args.value(1));
        const auto y = overlayNumber(args.value(2));
        if (args.size() != 4 || !x || !y)
            return fail(QStringLiteral("qvctl dock icon-at: wrong arguments"), kDockUsage);
        QFile file(args[3]);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("qvctl dock icon-at: cannot read %1").arg(args[3]), kDockUsage);
        const QByteArray bytes = file.read(kSnapshotFileBound + 1);
        if (bytes.size() > kSnapshotFileBound)
            return fail(QStringLiteral("qvctl dock icon-at: the snapshot is too large"), kDockUsage);
        const auto snapshot = qv::json::decodeBytes<qv::windowkit::DockSnapshot>(bytes);
        if (!snapshot)
            return fail(QStringLiteral("qvctl dock icon-at: %1").arg(snapshot.error().description), kDockUsage);
        const auto icon = DockReader::iconAt(QPointF(*x, *y), *snapshot);
        out(icon ? QString::fromUtf8(qv::json::toBytes(icon->toJson())) : QStringLiteral("none"));
        return 0;
    }
    return fail(QStringLiteral("qvctl dock: unknown verb \"%1\"").arg(verb), kDockUsage);
}

int lock(const QStringList& args)
{
    if (args != QStringList{QStringLiteral("watch")}) {
        err(QStringLiteral("usage: qvctl lock watch"));
        return 1;
    }
    qv::ui::ScreenLockObserver observer;
    QObject::connect(&observer, &qv::ui::ScreenLockObserver::locked, &observer, [] { out(QStringLiteral("lock")); });
    return QCoreApplication::exec();
}

int editmenu(const QStringList& args)
{
    if (!args.isEmpty()) {
        err(QStringLiteral("usage: qvctl editmenu"));
        return 1;
    }
    using qv::ModifierCombo;
    for (const auto& entry : qv::ui::AgentEditMenu::entries()) {
        if (!entry) {
            out(QStringLiteral("separator"));
            continue;
        }
        QStringList modifiers;
        const std::pair<ModifierCombo, const char*> names[] = {{ModifierCombo::control, "control"},
                                                               {ModifierCombo::option, "option"},
                                                               {ModifierCombo::shift, "shift"},
                                                               {ModifierCombo::command, "command"}};
        for (const auto& [member, name] : names)
            if (entry->modifiers.contains(member))
                modifiers << QString::fromLatin1(name);
        out(QStringList{
            entry->titleKey, qv::rawString(entry->action), entry->key, modifiers.join(u'+'),
            QKeySequence::listToString(QKeySequence::keyBindings(entry->shortcut), QKeySequence::PortableText)}
                .join(u'\t'));
    }
    return 0;
}

}  // namespace qvctl
