#include <QAction>
#include <QCoro/QCoroTask>
#include <QMenu>

#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/QuickActionRunner.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/QuickActions.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/TimeoutRace.h"
#include "ExplorerCore/TransferDestinations.h"
#include "ExplorerCore/TreeModel.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

/// What an item of a Move to or Copy to menu stands for: a folder, or none for the item that asks for one.
struct TransferChoice {
    std::optional<QString> destination;
    explorer::ClipboardMode mode = explorer::ClipboardMode::copy;
};

}  // namespace qv::explorerapp

Q_DECLARE_METATYPE(qv::explorerapp::TransferChoice)

namespace qv::explorerapp {

namespace {

using explorer::ClipboardMode;
using explorer::CommandID;

/// The transfer chooser says what goes: the item's name when it is one, else how many.
FolderChooserTexts transferChooserTexts(ClipboardMode mode, const QList<explorer::FileEntry>& selected)
{
    const bool moving = mode == ClipboardMode::cut;
    const qsizetype count = selected.size();
    const QString name = count == 1 ? explorer::DisplayName::onOneLine(selected.first().displayName) : QString();
    return FolderChooserTexts{
        [moving, count, name] {
            if (count == 1)
                return L::text(moving ? "explorer.transfer.chooser.moveOne" : "explorer.transfer.chooser.copyOne")
                    .arg(name);
            return L::count(moving ? "explorer.transfer.chooser.move" : "explorer.transfer.chooser.copy", count);
        },
        [moving] {
            return L::text(moving ? "explorer.transfer.chooser.moveButton" : "explorer.transfer.chooser.copyButton");
        }};
}

/// How long opening a menu may wait for the types of items outside the listing's selection: one look at each; a disk
/// that does not answer in time leaves their types open.
constexpr std::chrono::milliseconds kTypeLookup{80};

/// One list of actions for the process, cached per folder by the list itself.
explorer::QuickActions& sharedQuickActions()
{
    static auto* actions = new explorer::QuickActions;
    return *actions;
}

}  // namespace

QMenu* ExplorerWindowController::dynamicSubmenu(CommandID id)
{
    switch (id) {
    case CommandID::openWith:
        return m_list->openWithSubmenu().release();
    case CommandID::quickActions: {
        QStringList urls;
        for (const explorer::FileEntry& entry : m_list->selectedEntries())
            urls.append(entry.id);
        return quickActionsSubmenu(urls);
    }
    case CommandID::moveTo:
        return transferSubmenu(ClipboardMode::cut);
    case CommandID::copyTo:
        return transferSubmenu(ClipboardMode::copy);
    case CommandID::optimizeFolder:
        return optimizeSubmenu(commandFolder());
    default:
        return nullptr;
    }
}

QMenu* ExplorerWindowController::transferSubmenu(ClipboardMode mode)
{
    QStringList sources;
    for (const explorer::FileEntry& entry : m_list->selectedEntries())
        sources.append(entry.id);
    const QStringList recents = m_services.recents ? m_services.recents->folders() : QStringList();
    const QStringList destinations =
        explorer::TransferDestinations::candidates(m_treeModel->favorites(), recents, m_navigation.current(), sources,
                                                   explorer::TransferDestinations::defaultLimit);

    auto* menu = new QMenu;
    const bool moving = mode == ClipboardMode::cut;
    menu->setObjectName(moving ? QStringLiteral("explorer.menu.moveTo") : QStringLiteral("explorer.menu.copyTo"));
    menu->setAccessibleName(L::text(moving ? "explorer.menu.moveTo" : "explorer.menu.copyTo"));
    const auto add = [this, menu](const QString& title, TransferChoice choice) {
        QAction* item = menu->addAction(title);
        item->setData(QVariant::fromValue(choice));
        connect(item, &QAction::triggered, this, [this, item] { transferMenuAction(item); });
        return item;
    };
    for (const QString& destination : destinations) {
        QAction* item = add(m_treeModel->displayTitle(destination), TransferChoice{destination, mode});
        item->setIcon(QIcon(ExplorerIcons::shared().folderIcon(destination, true).icon.pixmap(16, 16)));
        item->setToolTip(destination);
    }
    if (!destinations.isEmpty())
        menu->addSeparator();
    QAction* choose = add(L::text("explorer.menu.chooseLocation"), TransferChoice{std::nullopt, mode});
    choose->setObjectName(QStringLiteral("explorer.menu.chooseLocation"));
    return menu;
}

void ExplorerWindowController::transferMenuAction(QAction* item)
{
    if (!item || item->data().metaType() != QMetaType::fromType<TransferChoice>())
        return;
    const TransferChoice choice = item->data().value<TransferChoice>();
    if (choice.destination)
        transferSelection(*choice.destination, choice.mode);
    else
        chooseTransferLocation(choice.mode);
}

void ExplorerWindowController::transferSelection(const QString& destination, ClipboardMode mode)
{
    // A picker changes no file.
    if (m_mode != ExplorerWindowMode::browse || !m_runner)
        return;
    QStringList sources;
    for (const explorer::FileEntry& entry : m_list->selectedEntries())
        sources.append(entry.id);
    if (sources.isEmpty())
        return;
    m_runner->transfer(sources, destination, mode);
    recordRecentFolder(destination);
}

void ExplorerWindowController::chooseTransferLocation(ClipboardMode mode)
{
    if (!m_window)
        return;
    (void)runTransferChooser(mode);
}

QCoro::Task<> ExplorerWindowController::runTransferChooser(ClipboardMode mode)
{
    QPointer self(this);
    const QList<explorer::FileEntry> selected = m_list->selectedEntries();
    if (selected.isEmpty())
        co_return;
    // This computer is no folder to start in: the chooser starts at home.
    const QString start =
        explorer::ComputerLocation::isComputer(m_navigation.current()) ? m_home : m_navigation.current();
    const std::shared_ptr<ExplorerDialogs> dialogs = m_services.dialogs;
    const std::optional<QString> chosen =
        co_await dialogs->chooseFolder(m_window.data(), start, transferChooserTexts(mode, selected));
    if (!self || !chosen)
        co_return;
    self->transferSelection(*chosen, mode);
}

QMenu* ExplorerWindowController::quickActionsSubmenu(const QStringList& urls)
{
    if (urls.isEmpty())
        return nullptr;
    // The listing knows the types of its selected items (the first entry of a path wins); the others are read.
    QHash<QString, std::optional<QString>> known;
    for (const explorer::FileEntry& entry : m_list->selectedEntries())
        if (!known.contains(entry.id))
            known.insert(entry.id, entry.contentType);
    QStringList unknown;
    for (const QString& url : urls)
        if (!known.contains(url) && !unknown.contains(url))
            unknown.append(url);
    // The user's own small folder of desktop entries, cached by their names and times.
    const QList<explorer::QuickAction> actions =
        sharedQuickActions().list(m_services.quickActionsFolder.value_or(explorer::QuickActions::directory()));
    if (actions.isEmpty())
        return nullptr;
    QHash<QString, std::optional<QString>> read;
    if (!unknown.isEmpty()) {
        // A type that cannot be read, or not in time, stays open: any item.
        read = explorer::TimeoutRace::run(kTypeLookup,
                                          [fs = m_services.fs, unknown](std::stop_token stop) {
                                              QHash<QString, std::optional<QString>> types;
                                              for (const QString& url : unknown) {
                                                  const auto entry = fs->entry(url, stop);
                                                  types.insert(url, entry ? entry->contentType : std::nullopt);
                                              }
                                              return types;
                                          },
                                          {})
                   .value_or(QHash<QString, std::optional<QString>>());
    }
    QList<std::optional<QString>> types;
    for (const QString& url : urls)
        types.append(known.contains(url) ? known.value(url) : read.value(url));

    QList<explorer::QuickAction> applicable;
    for (const explorer::QuickAction& action : actions)
        if (action.accepts(types, &explorer::QuickAction::mimeConforms))
            applicable.append(action);
    if (applicable.isEmpty())
        return nullptr;
    // Until the next menu the chosen action runs on these items, whatever is selected by then.
    m_quickActionsTarget = urls;
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("explorer.menu.quickActions"));
    menu->setAccessibleName(L::text("explorer.menu.quickActions"));
    for (const explorer::QuickAction& action : std::as_const(applicable)) {
        QAction* item = menu->addAction(action.title);
        item->setData(action.url);
        connect(item, &QAction::triggered, this, [this, item] { quickActionMenuAction(item); });
    }
    return menu;
}

void ExplorerWindowController::quickActionMenuAction(QAction* item)
{
    if (!item || item->data().metaType() != QMetaType::fromType<QString>())
        return;
    const std::optional<explorer::QuickAction> action = explorer::QuickActions::read(item->data().toString());
    if (!action || m_quickActionsTarget.isEmpty())
        return;
    QuickActionRunner::run(*action, m_quickActionsTarget, m_window.data(), m_services.dialogs);
}

}  // namespace qv::explorerapp
