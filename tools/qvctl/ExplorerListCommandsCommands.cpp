// qvctl explorer copy-contents and listing-menu: the folder listing's Copy contents and its context menu.
//
//   qvctl explorer copy-contents FILE
//        reads the file as Copy contents does and puts its text on the clipboard: prints "copied", or the failure's
//        text key (exit 1). On the session's display it then serves the clipboard until another owner takes it.
//   qvctl explorer listing-menu FOLDER [--select NAME,...|--empty] [--searching] [--clipboard-files]
//        the context menu the listing builds for the selected items (none, or --empty: the empty area), one line per
//        item as menu-layout prints it; --searching shows the folder's items as search results, --clipboard-files
//        answers that the clipboard holds files. Exit 1 when the folder cannot be listed or a name is not listed.

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerApp/ExternalApps.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/TextContent.h"
#include "ExplorerVerbs.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using qv::explorerapp::ListViewController;

QString absoluteArgumentPath(const QString& path)
{
    return qv::explorer::FilePath::standardized(qv::explorerapp::ExternalApps::absolutePath(path));
}

QString copyContentsFailureKey(ListViewController::CopyContentsFailure failure)
{
    switch (failure) {
    case ListViewController::CopyContentsFailure::tooLarge:
        return QStringLiteral("explorer.copyContents.tooLarge");
    case ListViewController::CopyContentsFailure::notText:
        return QStringLiteral("explorer.copyContents.notText");
    case ListViewController::CopyContentsFailure::vanished:
        return QStringLiteral("explorer.copyContents.vanished");
    }
    return {};
}

int explorerCopyContents(const QStringList& args)
{
    if (args.size() != 1 || args.first().startsWith(u"--"))
        return wrongLine();
    const QString path = absoluteArgumentPath(args.first());
    auto fs = std::make_shared<qv::explorer::DiskFileSystem>();
    const auto entry = fs->entry(path, {});
    if (entry && (entry->isDirectory || !qv::explorer::TextFileContent::isCopyable(entry->contentType))) {
        out(copyContentsFailureKey(ListViewController::CopyContentsFailure::notText));
        return 1;
    }
    const auto text = QCoro::waitFor(ListViewController::readTextContents(fs, path));
    if (!text) {
        out(copyContentsFailureKey(text.error()));
        return 1;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(*text);
    out(QStringLiteral("copied"));
    if (QGuiApplication::platformName() != u"xcb")
        return 0;
    // On X11 the clipboard lives in its owner: serve it until another owner takes it.
    QEventLoop serving;
    QObject::connect(clipboard, &QClipboard::dataChanged, &serving, [&] {
        if (!clipboard->ownsClipboard())
            serving.quit();
    });
    if (clipboard->ownsClipboard())
        serving.exec();
    return 0;
}

int explorerListingMenu(QStringList args)
{
    const std::optional<QString> select = takeOptionValue(args, "--select");
    const bool empty = args.removeAll(QStringLiteral("--empty")) > 0;
    const bool searching = args.removeAll(QStringLiteral("--searching")) > 0;
    const bool clipboardFiles = args.removeAll(QStringLiteral("--clipboard-files")) > 0;
    if (args.size() != 1 || args.first().startsWith(u"--") || (select && empty))
        return wrongLine();

    ListViewController::Services services;
    services.fs = std::make_shared<qv::explorer::DiskFileSystem>();
    ListViewController list(std::move(services));
    list.resize(900, 600);
    ListViewController::WindowSources sources;
    sources.clipboardHasFiles = [clipboardFiles] { return clipboardFiles; };
    list.setWindowSources(sources);
    QEventLoop loop;
    QObject::connect(&list, &ListViewController::listingAdopted, &loop, [&] {
        if (list.hasLoaded())
            loop.quit();
    });
    list.show(absoluteArgumentPath(args.first()));
    if (!list.hasLoaded())
        loop.exec();
    if (list.messageKey() && list.messageKey()->startsWith(u"explorer.error.")) {
        err(QStringLiteral("qvctl explorer: %1").arg(*list.messageKey()));
        return 1;
    }
    if (searching) {
        QList<qv::explorer::SearchHit> hits;
        for (const qv::explorer::FileEntry& entry : list.rawEntries())
            hits.append({entry, std::nullopt});
        list.beginSearch();
        list.showSearchResults(hits);
    }
    bool failed = false;
    for (const QString& name : select ? select->split(u',') : QStringList()) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < list.entries().size(); ++i)
            if (list.entries()[i].name == name)
                found = i;
        if (found < 0) {
            err(QStringLiteral("qvctl explorer: %1 is not listed").arg(name));
            failed = true;
            continue;
        }
        list.toggleCheckbox(found);
    }
    if (failed)
        return 1;
    const std::unique_ptr<QMenu> menu = list.makeContextMenu();
    if (!menu) {
        out(QStringLiteral("no menu"));
        return 0;
    }
    printMenu(menu.get(), {});
    return 0;
}

const Verb kExplorerListCommandsVerbs[] = {
    {"copy-contents", "FILE   puts the file's text on the clipboard: copied, or the failure's text key (exit 1)",
     explorerCopyContents},
    {"listing-menu",
     "FOLDER [--select NAME,...|--empty] [--searching] [--clipboard-files]   the listing's context menu for the "
     "selection, as menu-layout prints it",
     [](const QStringList& args) { return explorerListingMenu(args); }},
};

}  // namespace

VerbTable explorerListCommandsVerbs()
{
    return kExplorerListCommandsVerbs;
}

}  // namespace qvctl
