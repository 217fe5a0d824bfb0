// qvctl thumbs actions | gesture: the thumbnail actions' rules and the terminate gesture, without a display.
//
//   qvctl thumbs actions available --element 0|1 --minimized 0|1 --fullscreen 0|1 --green MODE --fills 0|1
//       The actions the window's state allows, one per line in button order (MODE: newSpace or fillScreen).
//   qvctl thumbs actions visible ACTION...
//       The buttons shown for that enabled set, in button order.
//   qvctl thumbs actions parse NAME...
//       The set the stored names give (names of no action skipped), in button order.
//   qvctl thumbs gesture
//       Reads "ID PID TOKEN TIME" per line from standard input (ID "-" for a window without a number) and prints
//       each press's decision, "terminate" or "confirmForce".
// Bad input: a message and exit 2.

#include <cmath>
#include <cstdio>
#include <limits>

#include <QFile>
#include <QHash>
#include <QTextStream>

#include "Commands.h"
#include "QuorvelleUI/TerminateGesture.h"
#include "QuorvelleUI/ThumbnailActions.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::ui;

int thumbnailActionFail(const QString& message)
{
    err(message);
    return 2;
}

void printOrdered(const ThumbnailActionSet& set)
{
    for (ThumbnailAction action : ThumbnailActions::ordered(set))
        out(qv::rawString(action));
}

int available(const QStringList& args)
{
    QHash<QString, bool> flags;
    std::optional<GreenButtonMode> green;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString option = args[i];
        if (i + 1 >= args.size())
            return thumbnailActionFail(QStringLiteral("qvctl thumbs: %1 needs a value").arg(option));
        const QString value = args[i + 1];
        if (option == QStringLiteral("--green")) {
            green = qv::enumFromString<GreenButtonMode>(value);
            if (!green)
                return thumbnailActionFail(QStringLiteral("qvctl thumbs: unknown green mode \"%1\"").arg(value));
            continue;
        }
        static const QStringList known{QStringLiteral("--element"), QStringLiteral("--minimized"),
                                       QStringLiteral("--fullscreen"), QStringLiteral("--fills")};
        if (!known.contains(option) || (value != u"0" && value != u"1"))
            return thumbnailActionFail(QStringLiteral("qvctl thumbs: bad option %1 %2").arg(option, value));
        flags.insert(option, value == u"1");
    }
    if (flags.size() != 4 || !green)
        return thumbnailActionFail(QStringLiteral("qvctl thumbs: every option is needed"));
    printOrdered(ThumbnailActions::available(flags[QStringLiteral("--minimized")],
                                             flags[QStringLiteral("--fullscreen")], flags[QStringLiteral("--element")],
                                             *green, flags[QStringLiteral("--fills")]));
    return 0;
}

std::optional<ThumbnailAction> actionNamed(const QString& name)
{
    return qv::enumFromString<ThumbnailAction>(name);
}

int thumbsActions(const QStringList& args)
{
    if (args.isEmpty())
        return thumbnailActionFail(QStringLiteral("qvctl thumbs actions: missing subcommand"));
    const QString sub = args.first();
    const QStringList rest = args.mid(1);
    if (sub == QStringLiteral("available"))
        return available(rest);
    if (sub == QStringLiteral("visible")) {
        ThumbnailActionSet enabled;
        for (const QString& name : rest) {
            const auto action = actionNamed(name);
            if (!action)
                return thumbnailActionFail(QStringLiteral("qvctl thumbs: unknown action \"%1\"").arg(name));
            enabled.insert(*action);
        }
        for (ThumbnailAction action : ThumbnailActions::visible(enabled))
            out(qv::rawString(action));
        return 0;
    }
    if (sub == QStringLiteral("parse")) {
        printOrdered(ThumbnailActions::parse(rest));
        return 0;
    }
    return thumbnailActionFail(QStringLiteral("qvctl thumbs actions: unknown subcommand \"%1\"").arg(sub));
}

int thumbsGesture(const QStringList& args)
{
    if (!args.isEmpty())
        return thumbnailActionFail(QStringLiteral("qvctl thumbs gesture: takes no arguments"));
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly | QIODevice::Text))
        return thumbnailActionFail(QStringLiteral("qvctl thumbs gesture: cannot read standard input"));
    TerminateGesture gesture;
    qsizetype lineNumber = 0;
    while (!input.atEnd()) {
        // Lines are short: one of more bytes, its line feed counted, is refused as a whole rather than read in
        // pieces that each pass for a line.
        constexpr qint64 longestLine = 4096;
        const QByteArray raw = input.readLine(longestLine + 1);
        ++lineNumber;
        if (!raw.endsWith('\n') && !input.atEnd())
            return thumbnailActionFail(QStringLiteral("qvctl thumbs gesture: line %1 is longer than %2 bytes")
                                           .arg(lineNumber)
                                           .arg(longestLine));
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        bool okId = true, okPid = false, okToken = false, okTime = false;
        std::optional<quint32> id;
        if (parts.size() == 4 && parts[0] != u"-")
            id = parts[0].toUInt(&okId);
        const qint32 pid = parts.size() == 4 ? parts[1].toInt(&okPid) : 0;
        const qint64 token = parts.size() == 4 ? parts[2].toLongLong(&okToken) : 0;
        const double time = parts.size() == 4 ? parts[3].toDouble(&okTime) : 0;
        if (parts.size() != 4 || !okId || !okPid || !okToken || !okTime || !std::isfinite(time))
            return thumbnailActionFail(QStringLiteral("qvctl thumbs gesture: bad line %1").arg(lineNumber));
        const auto decision = gesture.registerPress(qv::windowkit::WindowHandle(id, pid, token), time);
        out(decision == TerminateGesture::Decision::confirmForce ? QStringLiteral("confirmForce")
                                                                 : QStringLiteral("terminate"));
    }
    return 0;
}

const Verb kThumbnailActionVerbs[] = {
    {"actions",
     "available --element 0|1 --minimized 0|1 --fullscreen 0|1 --green MODE --fills 0|1   the actions the window's "
     "state allows, one a line in button order\nvisible ACTION...   the buttons shown for that enabled set\n"
     "parse NAME...   the set the stored names give",
     thumbsActions},
    {"gesture",
     "   reads \"ID PID TOKEN TIME\" lines from standard input and prints each press's decision, \"terminate\" or "
     "\"confirmForce\"",
     thumbsGesture},
};

}  // namespace

VerbTable thumbnailActionVerbs()
{
    return kThumbnailActionVerbs;
}

Subcommand thumbsSubcommand()
{
    return {"thumbs",
            "window thumbnails, their actions and the terminate gesture",
            {thumbnailVerbs(), kThumbnailActionVerbs}};
}

}  // namespace qvctl
