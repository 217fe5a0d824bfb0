// qvctl explorer listing-view: the folder listing controller over the disk, drawn offscreen, its rows printed.

#include <QEventLoop>
#include <QTreeView>

#include "Commands.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/RenameField.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qvctl {

namespace {

/// One row a line: line feeds, tabs and backslashes in names are escaped, bytes that are not text shown as U+FFFD.
QString listingViewText(const QString& text)
{
    QString shown = qv::FileNameCodec::displayed(text);
    shown.replace(u'\\', QStringLiteral("\\\\"));
    shown.replace(u'\n', QStringLiteral("\\n"));
    shown.replace(u'\r', QStringLiteral("\\r"));
    shown.replace(u'\t', QStringLiteral("\\t"));
    return shown;
}

int explorerListingView(QStringList args)
{
    using qv::explorerapp::ListViewController;
    qv::explorer::ExplorerSettings settings;
    const std::optional<QString> group = takeOption(args, "--group");
    const std::optional<QString> sortText = takeOption(args, "--sort");
    const std::optional<QString> selectText = takeOption(args, "--select");
    settings.filter.showsHidden = args.removeAll(QStringLiteral("--hidden")) > 0;
    settings.filter.showsSystem = args.removeAll(QStringLiteral("--system")) > 0;
    settings.showsExtensions = args.removeAll(QStringLiteral("--no-extensions")) == 0;
    settings.usesCheckboxes = args.removeAll(QStringLiteral("--checkboxes")) > 0;
    const bool columns = args.removeAll(QStringLiteral("--columns")) > 0;
    if (args.size() != 1 || args.first().startsWith(u"--"))
        return wrongLine();
    if (group) {
        const auto field = qv::enumFromString<qv::explorer::GroupField>(*group);
        if (!field)
            bad(QStringLiteral("no grouping field '%1'").arg(*group));
        settings.groupField = *field;
    }
    qv::explorer::ListingSortOrder sort;
    if (sortText) {
        const QStringList parts = sortText->split(u',');
        const auto field = qv::enumFromString<qv::explorer::SortField>(parts.first());
        if (!field || parts.size() > 2 || (parts.size() == 2 && parts[1] != u"descending"))
            bad(QStringLiteral("no sort '%1'").arg(*sortText));
        sort = {*field, parts.size() == 1};
    }
    QList<qint64> selected;
    if (selectText) {
        for (const QString& index : selectText->split(u','))
            selected.append(integerArgument(index, 0, qint64(1) << 40, "--select INDEX"));
    }

    ListViewController::Services services;
    services.fs = std::make_shared<qv::explorer::DiskFileSystem>();
    ListViewController list(std::move(services));
    list.resize(900, 600);
    list.applySort(sort);
    list.applyPresentation(settings);
    QEventLoop loop;
    QObject::connect(&list, &ListViewController::listingAdopted, &loop, [&] {
        if (list.hasLoaded())
            loop.quit();
    });
    list.show(args.first());
    if (!list.hasLoaded())
        loop.exec();

    bool failed = false;
    for (const qint64 index : std::as_const(selected)) {
        if (index >= list.entries().size()) {
            err(QStringLiteral("qvctl explorer: no entry %1").arg(index));
            failed = true;
            continue;
        }
        list.toggleCheckbox(qsizetype(index));
    }
    const qv::explorerapp::ListTableModel* model = list.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const std::optional<qsizetype> entry = list.rows().entry(row);
        if (!entry) {
            out(QStringLiteral("H ") + listingViewText(list.rows().headerTitles.value(row)));
            continue;
        }
        const qv::explorer::FileEntry& item = list.entries()[*entry];
        QString line = QStringLiteral("E ") + listingViewText(model->displayName(item));
        if (columns) {
            for (int section = 0; section < model->columnCount(); ++section) {
                const auto column = model->column(section);
                if (column && *column != qv::explorer::ListColumn::name)
                    line += u'\t' + listingViewText(model->text(item, *column));
            }
        }
        if (list.selection().isSelected(*entry))
            line += QStringLiteral("\t*");
        out(line);
    }
    if (const std::optional<QString> key = list.messageKey()) {
        out(QStringLiteral("M ") + *key);
        failed = failed || key->startsWith(u"explorer.error.") || list.isShowingTrashNotice();
    }
    if (const auto state = list.headerCheckboxState())
        out(QStringLiteral("C ") + QString::fromLatin1(qv::rawValue(*state)));
    return failed ? 1 : 0;
}

int explorerRenameStem(QStringList args)
{
    const bool isFolder = args.removeAll(QStringLiteral("--folder")) > 0;
    if (args.size() != 1)
        return wrongLine();
    const QString& name = args.first();
    out(listingViewText(name.left(qv::explorerapp::RenameField::stemLength(name, isFolder))));
    return 0;
}

const Verb kExplorerListViewVerbs[] = {
    {"listing-view",
     "FOLDER [--group FIELD] [--sort FIELD[,descending]] [--hidden] [--system] [--no-extensions] [--checkboxes] "
     "[--select INDEX,...] [--columns]   once listed: one line a table row (H title, or E name with the other "
     "columns after tabs and a tab and * when selected), then M key for a shown message and C state for the header "
     "check box; 1 when the folder could not be listed or an index is not listed",
     [](const QStringList& args) { return explorerListingView(args); }},
    {"rename-stem", "NAME [--folder]   the part of the name a rename selects at first, escaped as listing-view does",
     [](const QStringList& args) { return explorerRenameStem(args); }},
};

}  // namespace

VerbTable explorerListViewVerbs()
{
    return kExplorerListViewVerbs;
}

}  // namespace qvctl
