#pragma once

#include <memory>

#include <QKeyEvent>
#include <QWidget>

#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/UndoStack.h"
#include "ListViewTestSupport.h"
#include "ManualRevealScheduler.h"
#include "QuorvelleCore/Keys/KeyCode.h"

namespace qv::test {

inline explorer::FileEntry listCommandEntry(const QString& path, bool isDirectory = false,
                                            std::optional<QString> contentType = std::nullopt, QStringList tags = {})
{
    explorer::FileEntry entry;
    entry.id = path;
    entry.name = path.section(u'/', -1);
    entry.displayName = entry.name;
    entry.isDirectory = isDirectory;
    entry.size = isDirectory ? std::optional<qint64>() : std::optional<qint64>(1);
    entry.contentType = std::move(contentType);
    entry.tags = std::move(tags);
    return entry;
}

/// The listing with its commands' programs and boxes recorded, and (on demand) the window's runner over the same
/// in-memory file system.
struct ListCommandBench : ListViewTestBench {
    std::shared_ptr<explorerapp::RecordingExplorerDialogs> dialogs =
        std::make_shared<explorerapp::RecordingExplorerDialogs>();
    QStringList terminals;
    QStringList opened;
    QStringList mailed;
    QStringList previewed;
    QStringList pictures;
    bool previewWorks = true;
    std::optional<explorer::OperationError> pictureFailure;

    QWidget owner;
    explorer::UndoStack* undo = nullptr;
    explorerapp::test::ManualRevealScheduler manual;
    std::unique_ptr<explorerapp::OperationRunner> runner;

    ListCommandBench()
    {
        explorerapp::ListViewController::CommandServices services;
        services.dialogs = dialogs;
        services.openInTerminal = [this](const QString& folder) { terminals.append(folder); };
        services.openWithDefault = [this](const QString& path) { opened.append(path); };
        services.mailFiles = [this](const QStringList& paths) {
            mailed.append(paths);
            return true;
        };
        services.quickLook = [this](const QStringList& paths, QWidget*) {
            previewed.append(paths);
            return previewWorks;
        };
        services.setDesktopPicture = [this](const QString& path) {
            pictures.append(path);
            return pictureFailure;
        };
        services.showMenu = [this](QMenu* menu, const QPoint&) {
            ++shownMenus;
            menu->deleteLater();
        };
        list->setCommandServices(std::move(services));
    }

    void withRunner()
    {
        undo = new explorer::UndoStack(explorer::UndoStack::defaultLimit, fs, {}, &owner);
        runner = std::make_unique<explorerapp::OperationRunner>(explorerapp::OperationRunner::Services{
            fs, undo, dialogs, manual.clock.function(), manual.scheduler(), [] {}, {}});
        list->setRunner(runner.get(), undo);
    }

    /// Shows hand-made entries as search results: no folder is listed.
    void showEntries(const QList<explorer::FileEntry>& entries)
    {
        QList<explorer::SearchHit> hits;
        for (const explorer::FileEntry& entry : entries)
            hits.append({entry, std::nullopt});
        list->beginSearch();
        list->showSearchResults(hits);
    }

    qsizetype indexOf(const QString& name) const
    {
        for (qsizetype i = 0; i < list->entries().size(); ++i)
            if (list->entries()[i].name == name)
                return i;
        return -1;
    }
    void selectNames(const QStringList& names)
    {
        list->clearSelection();
        for (const QString& name : names)
            list->toggleCheckbox(indexOf(name));
    }

    /// A key press as the X server delivers it (the key's X keycode and the Qt modifiers), sent to the table.
    void press(KeyCode key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, modifiers, x11Keycode(key), 0, 0);
        QCoreApplication::sendEvent(list->table(), &event);
    }
    /// The same press asked of the listing: whether it used it.
    bool handled(KeyCode key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, modifiers, x11Keycode(key), 0, 0);
        return list->handleListKey(event);
    }
};

}  // namespace qv::test
