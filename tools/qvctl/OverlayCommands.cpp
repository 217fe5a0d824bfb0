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
// Dock geometry is in the bottom-up space. Numbers run -1,000,000 ... 1,000,000. Bad input: a message and exit 2.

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
    return finiteNumber(text, -kOverlayNumberBound, kOverlayNumberBound);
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

int panelPlace(const QStringList& args)
{
    const bool noContent = args.size() == 11 && args[10] == QLatin1String("--no-content");
    if (args.size() != 10 && !noContent)
        bad(QStringLiteral("wrong arguments"));
    const auto sizes = rect(args, 0);
    const auto frame = overlayNumber(args[4]);
    const auto frameH = overlayNumber(args[5]);
    const auto visible = rect(args, 6);
    if (!sizes || !frame || !frameH || !visible)
        bad(QStringLiteral("a number is missing or out of range"));
    const QSizeF content = noContent ? QSizeF(0, 0) : QSizeF(sizes->x(), sizes->y());
    const QSizeF fitting = noContent ? QSizeF(0, 0) : QSizeF(sizes->width(), sizes->height());
    out(text(qv::ui::OverlayPlacement::frame(content, fitting, QSizeF(*frame, *frameH), *visible)));
    return 0;
}

int dockEdge(const QStringList& args)
{
    const auto dock = rect(args, 0);
    const auto screen = rect(args, 4);
    if (args.size() != 8 || !dock || !screen)
        bad(QStringLiteral("wrong arguments"));
    out(qv::rawString(qv::windowkit::DockReader::edge(*dock, *screen)));
    return 0;
}

int dockScreen(const QStringList& args)
{
    const auto dock = rect(args, 0);
    if (!dock || args.value(4) != QLatin1String("--") || (args.size() - 5) % 4 != 0)
        bad(QStringLiteral("wrong arguments"));
    QList<QRectF> screens;
    for (qsizetype i = 5; i < args.size(); i += 4) {
        const auto screen = rect(args, i);
        if (!screen)
            bad(QStringLiteral("a number is out of range"));
        screens.append(*screen);
    }
    const auto found = qv::windowkit::DockReader::screenFrame(*dock, screens);
    out(found ? text(*found) : QStringLiteral("none"));
    return 0;
}

int dockIconAt(const QStringList& args)
{
    const auto x = overlayNumber(args.value(0));
    const auto y = overlayNumber(args.value(1));
    if (args.size() != 3 || !x || !y)
        bad(QStringLiteral("wrong arguments"));
    QFile file(args[2]);
    if (!file.open(QIODevice::ReadOnly))
        bad(QStringLiteral("cannot read %1").arg(args[2]));
    const QByteArray bytes = file.read(kSnapshotFileBound + 1);
    if (bytes.size() > kSnapshotFileBound)
        bad(QStringLiteral("the snapshot is too large"));
    const auto snapshot = qv::json::decodeBytes<qv::windowkit::DockSnapshot>(bytes);
    if (!snapshot)
        bad(snapshot.error().description);
    const auto icon = qv::windowkit::DockReader::iconAt(QPointF(*x, *y), *snapshot);
    out(icon ? QString::fromUtf8(qv::json::toBytes(icon->toJson())) : QStringLiteral("none"));
    return 0;
}

int lockWatch(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    qv::ui::ScreenLockObserver observer;
    QObject::connect(&observer, &qv::ui::ScreenLockObserver::locked, &observer, [] { out(QStringLiteral("lock")); });
    return QCoreApplication::exec();
}

int editMenuEntries(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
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

const Verb kPanelVerbs[] = {
    {"place",
     "CW CH FITW FITH FRAMEW FRAMEH VX VY VW VH [--no-content]   the frame an overlay panel shows at, \"X Y W H\"",
     panelPlace},
};

const Verb kLockVerbs[] = {
    {"watch", "   \"lock\" each time the screen locks or the screen saver starts, until killed", lockWatch},
};

const Verb kEditMenuVerbs[] = {
    {"", "   the agent's edit menu, one entry a line: title key, action, key, modifiers and shortcut, or \"separator\"",
     editMenuEntries},
};

const Verb kDockGeometryVerbs[] = {
    {"edge", "DX DY DW DH SX SY SW SH   the edge of the Dock frame on that screen: bottom, left or right", dockEdge},
    {"screen", "DX DY DW DH -- SX SY SW SH...   the screen that holds the Dock, \"X Y W H\", or \"none\"", dockScreen},
    {"icon-at", "X Y SNAPSHOT.json   the icon under the point as one line of JSON, or \"none\"", dockIconAt},
};

}  // namespace

VerbTable dockGeometryVerbs()
{
    return kDockGeometryVerbs;
}

Subcommand panelSubcommand()
{
    return {"panel", "where an overlay panel shows", {kPanelVerbs}};
}

Subcommand lockSubcommand()
{
    return {"lock", "the screen lock", {kLockVerbs}};
}

Subcommand editMenuSubcommand()
{
    return {"editmenu", "the agent's edit menu", {kEditMenuVerbs}};
}

}  // namespace qvctl
