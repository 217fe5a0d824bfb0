// qvctl explorer listing, system-path, metadata-name and header-checkbox: the listing's filter and sort and the
// check-box rules.
//
//   qvctl explorer listing DIR [--sort FIELD] [--desc] [--hidden] [--system] [--scope entry|path]
//                                          the kept names of the folder, read through the disk gateway, in order
//   qvctl explorer system-path PATH        {"systemPath": B, "systemEntry": B}
//   qvctl explorer metadata-name NAME      true or false
//   qvctl explorer header-checkbox SELECTED TOTAL   {"state": none|mixed|all, "clickSelectsAll": B}
//   qvctl explorer drives [--volumes JSON] [--phones JSON] [--locale L]
//        the tiles, [{"id","title","kind": "volume"|"phone","capacity": line or null}]; JSON volumes are
//        [{"id","name"}] (default: the disk's volumes), phones as the agent publishes them
//   qvctl explorer columns normalize WIDTH [--layout JSON]   the normalized widths as {column: width}
//   qvctl explorer columns fit HEADER MIN MAX [CONTENT...]    the fitted width
//   qvctl explorer columns rows FROM TO COUNT EXTRA           {"from", "to"}
//   qvctl explorer capacity TOTAL FREE [--locale L]
//        {"usedFraction","isNearlyFull","text"}, or "none" when the figures make no capacity
// Bad arguments: a message and exit 2; a folder that cannot be listed: {"error": CASE} and exit 1.

#include <cmath>

#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/CheckboxState.h"
#include "ExplorerCore/ColumnLayout.h"
#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerVerbs.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/L.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

int listing(QStringList args)
{
    ListingSortOrder sort;
    ListingFilter filter;
    auto scope = DirectoryListing::SystemFilterScope::entry;
    sort.ascending = args.removeAll(QStringLiteral("--desc")) == 0;
    filter.showsHidden = args.removeAll(QStringLiteral("--hidden")) > 0;
    filter.showsSystem = args.removeAll(QStringLiteral("--system")) > 0;
    for (const char* option : {"--sort", "--scope"}) {
        const qsizetype i = args.indexOf(QString::fromLatin1(option));
        if (i < 0)
            continue;
        if (i + 1 >= args.size())
            return wrongLine();
        const QString value = args[i + 1];
        args.remove(i, 2);
        if (option[2] == 's' && option[3] == 'o') {
            const auto field = qv::enumFromString<SortField>(value);
            if (!field)
                return wrongLine();
            sort.field = *field;
        } else {
            const auto s = qv::enumFromString<DirectoryListing::SystemFilterScope>(value);
            if (!s)
                return wrongLine();
            scope = *s;
        }
    }
    if (args.size() != 1)
        return wrongLine();
    const DiskFileSystem fs;
    auto job = qv::runIo([&](std::stop_token stop) { return fs.contents(args[0], stop); });
    auto future = job.future();
    future.waitForFinished();
    const auto entries = future.result();
    if (!entries) {
        const auto* e = std::get_if<FileSystemError>(&entries.error());
        printJson(QJsonObject{{QStringLiteral("error"), e ? qv::rawString(*e) : QStringLiteral("cancelled")}});
        return 1;
    }
    for (const FileEntry& e : DirectoryListing::apply(*entries, filter, sort, scope))
        out(e.name);
    return 0;
}

QLocale localeFrom(QStringList& args)
{
    const auto name = takeOptionValue(args, "--locale");
    if (!name)
        return QLocale();
    const QLocale locale(*name);
    qv::L::setApplicationLanguages({locale.name().replace(u'_', u'-')});
    return locale;
}

QJsonValue capacityLine(const std::optional<DriveCapacity>& capacity, const QLocale& locale)
{
    return capacity ? QJsonValue(DriveCapacityText::text(*capacity, locale)) : QJsonValue();
}

int drives(QStringList args)
{
    const QLocale locale = localeFrom(args);
    const auto volumesJson = takeOptionValue(args, "--volumes");
    const auto phonesJson = takeOptionValue(args, "--phones");
    if (!args.isEmpty())
        return wrongLine();
    QList<FileEntry> volumes;
    if (volumesJson) {
        const auto parsed = qv::json::parse(volumesJson->toUtf8());
        if (!parsed || !parsed->isArray())
            return wrongLine();
        for (const QJsonValue& v : parsed->toArray()) {
            FileEntry e;
            e.id = v.toObject().value(u"id").toString();
            e.name = v.toObject().value(u"name").toString();
            volumes.append(e);
        }
    } else {
        auto fs = std::make_shared<DiskFileSystem>();
        volumes = DriveReader::volumes(fs, DriveReader::limit, {}).value_or(QList<FileEntry>{});
    }
    QList<qv::ConnectedPhone> phones;
    if (phonesJson) {
        const auto decoded = qv::json::decodeBytes<QList<qv::ConnectedPhone>>(phonesJson->toUtf8());
        if (!decoded)
            return wrongLine();
        phones = *decoded;
    }
    QJsonArray tiles;
    for (const DriveItem& item : DriveListing::items(volumes, phones)) {
        const auto* phone = std::get_if<DriveItem::Phone>(&item.kind);
        tiles.append(
            QJsonObject{{QStringLiteral("id"), item.id},
                        {QStringLiteral("title"), item.title},
                        {QStringLiteral("kind"), phone ? QStringLiteral("phone") : QStringLiteral("volume")},
                        {QStringLiteral("capacity"), phone ? capacityLine(phone->capacity, locale) : QJsonValue()}});
    }
    printJson(tiles);
    return 0;
}

int capacity(QStringList args)
{
    const QLocale locale = localeFrom(args);
    bool a = false, b = false;
    const quint64 total = args.value(0).toULongLong(&a);
    const quint64 free = args.value(1).toULongLong(&b);
    if (args.size() != 2 || !a || !b)
        return wrongLine();
    const auto made = DriveCapacity::make(total, free);
    if (!made) {
        out(QStringLiteral("none"));
        return 0;
    }
    printJson(QJsonObject{{QStringLiteral("usedFraction"), DriveCapacityText::usedFraction(*made)},
                          {QStringLiteral("isNearlyFull"), DriveCapacityText::isNearlyFull(*made)},
                          {QStringLiteral("text"), DriveCapacityText::text(*made, locale)}});
    return 0;
}

std::optional<double> listingNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(std::clamp(value, -1e12, 1e12)) : std::nullopt;
}

std::optional<qint64> whole(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(std::clamp<qint64>(value, -(qint64(1) << 40), qint64(1) << 40)) : std::nullopt;
}

int columns(QStringList args)
{
    const QString verb = args.value(0);
    args.removeFirst();
    if (verb == u"normalize") {
        const auto layoutJson = takeOptionValue(args, "--layout");
        ColumnLayout layout = ColumnLayout::defaultLayout();
        if (layoutJson) {
            const auto decoded = qv::json::decodeBytes<ColumnLayout>(layoutJson->toUtf8());
            if (!decoded)
                return wrongLine();
            layout = *decoded;
        }
        const auto width = args.size() == 1 ? listingNumber(args[0]) : std::nullopt;
        if (!width)
            return wrongLine();
        QJsonObject widths;
        for (const auto& [column, w] : layout.normalized(*width))
            widths.insert(qv::rawString(column), w);
        printJson(widths);
        return 0;
    }
    if (verb == u"fit" && args.size() >= 3) {
        QList<double> values;
        for (const QString& a : std::as_const(args)) {
            const auto v = listingNumber(a);
            if (!v)
                return wrongLine();
            values << *v;
        }
        out(QString::number(ColumnFit::width(values[0], values.mid(3), values[1], values[2])));
        return 0;
    }
    if (verb == u"rows" && args.size() == 4) {
        QList<qint64> values;
        for (const QString& a : std::as_const(args)) {
            const auto v = whole(a);
            if (!v)
                return wrongLine();
            values << *v;
        }
        const auto rows = ColumnFit::rowsToMeasure({values[0], values[1]}, values[2], values[3]);
        printJson(QJsonObject{{QStringLiteral("from"), rows.from}, {QStringLiteral("to"), rows.to}});
        return 0;
    }
    return wrongLine();
}

int explorerSystemPath(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    printJson(QJsonObject{{QStringLiteral("systemPath"), DirectoryListing::isSystemPath(args[0])},
                          {QStringLiteral("systemEntry"), DirectoryListing::isSystemEntry(args[0])}});
    return 0;
}

int explorerMetadataName(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    out(DirectoryListing::isSystemMetadata(args[0]) ? QStringLiteral("true") : QStringLiteral("false"));
    return 0;
}

int explorerHeaderCheckbox(const QStringList& args)
{
    bool a = false, b = false;
    const qint64 selected = args.value(0).toLongLong(&a);
    const qint64 total = args.value(1).toLongLong(&b);
    if (args.size() != 2 || !a || !b)
        return wrongLine();
    const HeaderCheckboxState state = headerCheckboxState(selected, total);
    printJson(QJsonObject{{QStringLiteral("state"), qv::rawString(state)},
                          {QStringLiteral("clickSelectsAll"), clickSelectsAll(state)}});
    return 0;
}

int explorerColumns(const QStringList& args)
{
    if (args.isEmpty())
        return wrongLine();
    return columns(args);
}

const Verb kExplorerListingVerbs[] = {
    {"listing",
     "DIR [--sort FIELD] [--desc] [--hidden] [--system] [--scope entry|path]   the kept names of the "
     "folder, in order",
     [](const QStringList& args) { return listing(args); }},
    {"system-path", "PATH   {\"systemPath\": B, \"systemEntry\": B}", explorerSystemPath},
    {"metadata-name", "NAME   true or false", explorerMetadataName},
    {"header-checkbox", "SELECTED TOTAL   {\"state\": none|mixed|all, \"clickSelectsAll\": B}", explorerHeaderCheckbox},
    {"drives",
     "[--volumes JSON] [--phones JSON] [--locale L]   the tiles, "
     "[{\"id\",\"title\",\"kind\",\"capacity\"}]",
     [](const QStringList& args) { return drives(args); }},
    {"columns",
     "normalize WIDTH [--layout JSON]   the normalized widths as {column: width}\nfit HEADER MIN MAX "
     "[CONTENT...]   the fitted width\nrows FROM TO COUNT EXTRA   {\"from\", \"to\"}",
     explorerColumns},
    {"capacity", "TOTAL FREE [--locale L]   {\"usedFraction\",\"isNearlyFull\",\"text\"}, or \"none\"",
     [](const QStringList& args) { return capacity(args); }},
};

}  // namespace

VerbTable explorerListingVerbs()
{
    return kExplorerListingVerbs;
}

}  // namespace qvctl
