// qvctl explorer list-columns: the list view mode's columns of the icon grid, computed without a display.

#include "Commands.h"
#include "ExplorerApp/ListGridLayout.h"

namespace qvctl {

namespace {

constexpr double kMaxSide = 1'000'000;
constexpr double kMaxGap = 10'000;
constexpr qint64 kMaxItems = qint64(1) << 40;
constexpr qsizetype kMaxGroups = 100'000;

QSizeF sizeArgument(const std::optional<QString>& text, const char* what)
{
    if (!text)
        bad(QStringLiteral("%1 WxH is needed").arg(QLatin1StringView(what)));
    const QStringList parts = text->split(u'x');
    if (parts.size() != 2)
        bad(QStringLiteral("%1 takes WxH").arg(QLatin1StringView(what)));
    return QSizeF(numberArgument(parts[0], 0, kMaxSide, what), numberArgument(parts[1], 0, kMaxSide, what));
}

double gapArgument(const std::optional<QString>& text, const char* what)
{
    if (!text)
        bad(QStringLiteral("%1 G is needed").arg(QLatin1StringView(what)));
    return numberArgument(*text, 0, kMaxGap, what);
}

int explorerListColumns(QStringList args)
{
    qv::explorerapp::ListColumnLayout layout;
    const bool headers = args.removeAll(QStringLiteral("--headers")) > 0;
    layout.itemSize = sizeArgument(takeOption(args, "--item"), "--item");
    layout.columnGap = gapArgument(takeOption(args, "--column-gap"), "--column-gap");
    layout.rowGap = gapArgument(takeOption(args, "--row-gap"), "--row-gap");
    const double header = gapArgument(takeOption(args, "--header"), "--header");
    const QSizeF visible = sizeArgument(takeOption(args, "--visible"), "--visible");
    const std::optional<QString> groupsText = takeOption(args, "--groups");
    if (!groupsText || !args.isEmpty())
        return wrongLine();
    const QStringList parts = groupsText->split(u',');
    if (parts.size() > kMaxGroups)
        bad(QStringLiteral("--groups: at most %1 groups").arg(kMaxGroups));
    QList<qsizetype> groups;
    for (const QString& part : parts)
        groups.append(qsizetype(integerArgument(part, 0, kMaxItems, "--groups N")));
    // The header height counts only while headers show, as in the grid.
    layout.headerHeight = headers ? header : 0;
    layout.prepare(groups, visible);
    out(QStringLiteral("rows %1").arg(layout.rowsPerColumn()));
    for (qsizetype i = 0; i < layout.sections().size(); ++i) {
        const auto& section = layout.sections()[i];
        out(QStringLiteral("group %1 columns %2 x %3 width %4")
                .arg(i)
                .arg(section.columns)
                .arg(QString::number(section.originX), QString::number(section.width)));
    }
    out(QStringLiteral("content %1x%2")
            .arg(QString::number(layout.contentSize().width()), QString::number(layout.contentSize().height())));
    return 0;
}

const Verb kExplorerGridVerbs[] = {
    {"list-columns",
     "--item WxH --column-gap G --row-gap G --header H --visible WxH --groups N,N,... [--headers]   the list "
     "mode's layout (no margins): \"rows R\", then per group \"group I columns C x X width W\", then \"content WxH\"",
     [](const QStringList& args) { return explorerListColumns(args); }},
};

}  // namespace

VerbTable explorerGridVerbs()
{
    return kExplorerGridVerbs;
}

}  // namespace qvctl
