#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QtGui/qevent.h>

#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesAppDelegate.h"
#include "NotesApp/NotesMenuKeys.h"
#include "NotesCore/DraftStore.h"
#include "QuorvelleCore/Foundation/ControlPictures.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCoreUI/EditActions.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {

namespace {

using L::text;

/// The path with the home folder written as "~".
QString abbreviated(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

}  // namespace

void NotesAppDelegate::buildMenu()
{
    std::unique_ptr<QWidget> oldOwner = std::exchange(m_menuOwner, std::make_unique<QWidget>());
    m_menus.clear();
    m_recentsMenu = nullptr;
    const QString appName = text("notes.window.title");

    QMenu* app = addMenu(QStringLiteral("notes.window.title"));
    app->setTitle(appName);
    addCommand(app, QStringLiteral("notes.menu.about"), NotesAction::about)
        ->setText(text("notes.menu.about").arg(appName));
    addSeparator(app);
    addCommand(app, QStringLiteral("notes.menu.preferences"), NotesAction::preferences)
        ->setShortcut(QKeySequence(QKeyCombination(Qt::MetaModifier, Qt::Key_Comma)));
    addSeparator(app);
    addCommand(app, QStringLiteral("notes.menu.quit"), NotesAction::quit)
        ->setText(text("notes.menu.quit").arg(appName));
    app->actions().last()->setShortcut(QKeySequence(QKeyCombination(Qt::MetaModifier, Qt::Key_Q)));

    QMenu* file = addMenu(QStringLiteral("notes.menu.file"));
    addCommand(file, QStringLiteral("notes.menu.newTab"), NotesAction::newTab);
    addCommand(file, QStringLiteral("notes.menu.newWindow"), NotesAction::newWindow);
    addCommand(file, QStringLiteral("notes.menu.open"), NotesAction::open);
    QMenu* recents = file->addMenu(text("notes.menu.recents"));
    recents->setObjectName(QStringLiteral("notes.menu.recents"));
    recents->setAccessibleName(recents->title());
    m_recentsMenu = recents;
    connect(recents, &QMenu::aboutToShow, recents, [this, recents] { rebuildRecentsMenu(recents); });
    addSeparator(file);
    addCommand(file, QStringLiteral("notes.menu.save"), NotesAction::save);
    addCommand(file, QStringLiteral("notes.menu.saveAs"), NotesAction::saveAs);
    addSeparator(file);
    addCommand(file, QStringLiteral("notes.menu.writesThrough"), NotesAction::toggleWritesThrough);
    addCommand(file, QStringLiteral("notes.menu.discardDraft"), NotesAction::discardDraft);
    addSeparator(file);
    addCommand(file, QStringLiteral("notes.menu.pageSetup"), NotesAction::pageSetup);
    addCommand(file, QStringLiteral("notes.menu.print"), NotesAction::print);
    addSeparator(file);
    addCommand(file, QStringLiteral("notes.menu.closeTab"), NotesAction::closeTab);
    addCommand(file, QStringLiteral("notes.menu.closeWindow"), NotesAction::closeWindow);

    QMenu* edit = addMenu(QStringLiteral("notes.menu.edit"));
    addCommand(edit, QStringLiteral("notes.menu.undo"), NotesAction::undo);
    addCommand(edit, QStringLiteral("notes.menu.redo"), NotesAction::redo);
    addSeparator(edit);
    addCommand(edit, QStringLiteral("notes.menu.cut"), NotesAction::cut);
    addCommand(edit, QStringLiteral("notes.menu.copy"), NotesAction::copy);
    addCommand(edit, QStringLiteral("notes.menu.paste"), NotesAction::paste);
    addCommand(edit, QStringLiteral("notes.menu.delete"), NotesAction::deleteSelection);
    addSeparator(edit);
    addCommand(edit, QStringLiteral("notes.menu.selectAll"), NotesAction::selectAll);
    addSeparator(edit);
    addCommand(edit, QStringLiteral("notes.menu.find"), NotesAction::find);
    addCommand(edit, QStringLiteral("notes.menu.replace"), NotesAction::replace);
    addCommand(edit, QStringLiteral("notes.menu.findNext"), NotesAction::findNext);
    addCommand(edit, QStringLiteral("notes.menu.findPrevious"), NotesAction::findPrevious);
    addSeparator(edit);
    addCommand(edit, QStringLiteral("notes.menu.goToLine"), NotesAction::goToLine);
    addSeparator(edit);
    addCommand(edit, QStringLiteral("notes.menu.dateTime"), NotesAction::dateTime);
    addSeparator(edit);
    QMenu* spelling = edit->addMenu(text("notes.menu.spelling"));
    spelling->setObjectName(QStringLiteral("notes.menu.spelling"));
    spelling->setAccessibleName(spelling->title());
    connect(spelling, &QMenu::aboutToShow, spelling, [this, spelling] { menuAboutToShow(spelling); });
    addCommand(spelling, QStringLiteral("notes.menu.spelling.showPanel"), NotesAction::showSpelling);
    addCommand(spelling, QStringLiteral("notes.menu.spelling.checkNow"), NotesAction::checkSpelling);
    addSeparator(spelling);
    addCommand(spelling, QStringLiteral("notes.menu.spelling.toggle"), NotesAction::toggleSpellChecking);

    QMenu* format = addMenu(QStringLiteral("notes.menu.format"));
    addCommand(format, QStringLiteral("notes.menu.wordWrap"), NotesAction::toggleWordWrap);
    addCommand(format, QStringLiteral("notes.menu.font"), NotesAction::chooseFont);

    QMenu* view = addMenu(QStringLiteral("notes.menu.view"));
    addCommand(view, QStringLiteral("notes.menu.zoomIn"), NotesAction::zoomIn);
    addCommand(view, QStringLiteral("notes.menu.zoomOut"), NotesAction::zoomOut);
    addCommand(view, QStringLiteral("notes.menu.zoomReset"), NotesAction::zoomReset);
    addSeparator(view);
    addCommand(view, QStringLiteral("notes.menu.statusBar"), NotesAction::toggleStatusBar);

    QMenu* window = addMenu(QStringLiteral("notes.menu.window"));
    addCommand(window, QStringLiteral("notes.menu.minimize"), NotesAction::minimize)
        ->setShortcut(QKeySequence(QKeyCombination(Qt::MetaModifier, Qt::Key_M)));

    addMenu(QStringLiteral("notes.menu.help"));

    for (const QPointer<QMenuBar>& bar : std::as_const(m_menuBars)) {
        if (!bar)
            continue;
        bar->clear();
        bar->setAccessibleName(L::string(QStringLiteral("notes.window.title")));
        for (QMenu* menu : std::as_const(m_menus))
            bar->addMenu(menu);
    }
    m_menuBars.removeAll(nullptr);
    oldOwner.reset();
    Q_EMIT menusRebuilt();
}

QMenu* NotesAppDelegate::addMenu(const QString& titleKey)
{
    auto* menu = new QMenu(L::string(titleKey), m_menuOwner.get());
    menu->setObjectName(titleKey);
    menu->setAccessibleName(menu->title());
    connect(menu, &QMenu::aboutToShow, menu, [this, menu] { menuAboutToShow(menu); });
    m_menus << menu;
    return menu;
}

QAction* NotesAppDelegate::addCommand(QMenu* menu, const QString& titleKey, NotesAction command)
{
    QAction* action = menu->addAction(L::string(titleKey));
    action->setObjectName(rawString(command));
    action->setData(QVariant::fromValue(int(command)));
    action->setShortcuts(NotesMenuKeys::keySequences(command, m_rerur.shortcutPolicy(SatelliteModuleID::notes)));
    // Shortcuts work in every editor window, whichever of them holds the menu bar that owns the action.
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(action, &QAction::triggered, action, [this, command] { dispatch(command); });
    return action;
}

void NotesAppDelegate::addSeparator(QMenu* menu)
{
    menu->addSeparator();
}

QAction* NotesAppDelegate::action(NotesAction command) const
{
    const QString name = rawString(command);
    for (QMenu* menu : m_menus) {
        if (auto* found = menu->findChild<QAction*>(name))
            return found;
        for (QAction* item : menu->actions()) {
            if (item->objectName() == name)
                return item;
            if (item->menu()) {
                for (QAction* inner : item->menu()->actions()) {
                    if (inner->objectName() == name)
                        return inner;
                }
            }
        }
    }
    return nullptr;
}

namespace {

NoteWindowController* selectedController(WindowTabGroup* group)
{
    TabbedWindow* selected = group ? group->selectedWindow() : nullptr;
    return selected ? dynamic_cast<NoteWindowController*>(selected->delegate()) : nullptr;
}

}  // namespace

bool NotesAppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a window runs its pending autosave.
    if (event->type() == QEvent::WindowDeactivate) {
        if (NoteWindowController* controller = selectedController(qobject_cast<WindowTabGroup*>(watched)))
            controller->flushAutosave();
    }
    // Coming back from another application checks the active tab's file on disk, as when a tab becomes key.
    // Only a return from elsewhere counts: a question of our own closing gives the focus back to its window,
    // and asking again then would never let the user past a cancelled question.
    if (event->type() == QEvent::ApplicationStateChange && watched == QCoreApplication::instance()
        && static_cast<QApplicationStateChangeEvent*>(event)->applicationState() == Qt::ApplicationActive) {
        // The active window is known once the activation has been handled.
        QTimer::singleShot(0, this, [] {
            if (NoteWindowController* controller =
                    selectedController(qobject_cast<WindowTabGroup*>(QApplication::activeWindow())))
                controller->checkDiskOnFocus();
        });
    }
    if (event->type() == QEvent::Show) {
        if (auto* group = qobject_cast<WindowTabGroup*>(watched);
            group && group->layout() && !group->findChild<QMenuBar*>(QStringLiteral("notesMenuBar"))) {
            auto* bar = new QMenuBar(group);
            bar->setObjectName(QStringLiteral("notesMenuBar"));
            bar->setAccessibleName(L::string(QStringLiteral("notes.window.title")));
            group->layout()->setMenuBar(bar);
            attachMenuBar(bar);
        }
    }
    return QObject::eventFilter(watched, event);
}

void NotesAppDelegate::attachMenuBar(QMenuBar* menuBar)
{
    if (!menuBar || m_menuBars.contains(menuBar))
        return;
    m_menuBars << menuBar;
    menuBar->clear();
    for (QMenu* menu : std::as_const(m_menus))
        menuBar->addMenu(menu);
}

void NotesAppDelegate::menuAboutToShow(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        if (!item->isSeparator() && !item->menu())
            validate(item);
    }
}

void NotesAppDelegate::rebuildRecentsMenu(QMenu* menu)
{
    menu->clear();
    const QList<QUrl> urls = m_recentFiles.urls();
    const QStringList titles = m_recentFiles.menuTitles();
    for (qsizetype i = 0; i < urls.size() && i < titles.size(); ++i) {
        const QString path = urls[i].toLocalFile();
        // One line per file, whatever its name holds.
        QAction* item = menu->addAction(ControlPictures::onOneLine(titles[i]));
        item->setObjectName(QStringLiteral("openRecentFile:"));
        item->setData(path);
        item->setToolTip(abbreviated(path));
        connect(item, &QAction::triggered, item, [this, path] { openRecentFile(path); });
    }
    menu->setToolTipsVisible(true);
    if (!urls.isEmpty())
        menu->addSeparator();
    QAction* clear = menu->addAction(L::string(QStringLiteral("notes.menu.recents.clear")));
    clear->setObjectName(rawString(NotesAction::clearRecentFiles));
    clear->setEnabled(!m_recentFiles.isEmpty());
    connect(clear, &QAction::triggered, clear, [this] { clearRecentFiles(); });
}

void NotesAppDelegate::openRecentFile(const QString& path)
{
    // By the name's bytes: a name that is not UTF-8 is no missing file.
    if (!notes::DraftStore::systemFileExists(path)) {
        m_recentFiles.remove(path);
        writeRecentFiles();
    }
    if (m_tabs)
        open({path});
}

void NotesAppDelegate::clearRecentFiles()
{
    m_recentFiles.clear();
    writeRecentFiles();
}

// MARK: dispatch and validation

ResponderChain<NotesAction> NotesAppDelegate::responders() const
{
    NoteWindowController* controller = keyController();
    return {&m_focusActions, controller ? &controller->actions() : nullptr, &m_ownActions};
}

bool NotesAppDelegate::dispatch(NotesAction command)
{
    return responders().perform(command, action(command));
}

void NotesAppDelegate::validate(QAction* item)
{
    const auto command = enumFromString<NotesAction>(item->objectName());
    // Actions nobody answers here are disabled, as the platform does for an action without a target.
    item->setEnabled(command && responders().validate(*command, item));
}

NotesActionTable NotesAppDelegate::makeOwnActions()
{
    using A = NotesAction;
    const auto always = [](QAction*) { return true; };
    return {
        {A::about,
         [this] {
             QMessageBox::about(
                 keyWindow(), text("notes.menu.about").arg(text("notes.window.title")),
                 QStringLiteral("%1 %2").arg(QApplication::applicationName(), QApplication::applicationVersion()));
         },
         always},
        {A::preferences, [this] { openRerurPreferences(); }, always},
        {A::quit, [this] { terminate(); }, always},
        {A::newTab, [this] { newNotesTab(); }, always},
        {A::newWindow, [this] { newNotesWindow(); }, always},
        {A::open, [this] { openDocument(); }, always},
        {A::clearRecentFiles, [this] { clearRecentFiles(); }, [this](QAction*) { return !m_recentFiles.isEmpty(); }},
        {A::closeTab, [this] { notesCloseTab(); }, [](QAction*) { return TabbedWindow::keyWindow() != nullptr; }},
        {A::minimize,
         [this] {
             if (QWidget* window = keyWindow())
                 window->window()->showMinimized();
         },
         always},
    };
}

NotesActionTable NotesAppDelegate::makeFocusActions()
{
    using A = NotesAction;
    return EditActions::focusTable<NotesAction>({
        {A::undo, EditCommand::undo},
        {A::redo, EditCommand::redo},
        {A::cut, EditCommand::cut},
        {A::copy, EditCommand::copy},
        {A::paste, EditCommand::paste},
        {A::selectAll, EditCommand::selectAll},
        {A::deleteSelection, EditCommand::deleteSelection},
    });
}

}  // namespace qv::notesapp
