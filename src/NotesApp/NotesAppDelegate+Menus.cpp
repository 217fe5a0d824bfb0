#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QtGui/qevent.h>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesAppDelegate.h"
#include "NotesApp/NotesMenuKeys.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"

namespace qv::notesapp {

namespace {

using Command = notes::NotesMenuShortcuts::Command;

QString text(const char* key)
{
    return L::string(QString::fromLatin1(key));
}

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

} // namespace

void NotesAppDelegate::buildMenu()
{
    std::unique_ptr<QWidget> oldOwner = std::exchange(m_menuOwner, std::make_unique<QWidget>());
    m_menus.clear();
    m_recentsMenu = nullptr;
    const QString appName = text("notes.window.title");

    QMenu* app = addMenu(QStringLiteral("notes.window.title"));
    app->setTitle(appName);
    addCommand(app, QStringLiteral("notes.menu.about"), QStringLiteral("orderFrontStandardAboutPanel:"), std::nullopt)
        ->setText(text("notes.menu.about").arg(appName));
    addSeparator(app);
    addCommand(app, QStringLiteral("notes.menu.preferences"), QStringLiteral("openRerurPreferences:"), std::nullopt)
        ->setShortcut(QKeySequence(QKeyCombination(Qt::MetaModifier, Qt::Key_Comma)));
    addSeparator(app);
    addCommand(app, QStringLiteral("notes.menu.quit"), QStringLiteral("terminate:"), std::nullopt)
        ->setText(text("notes.menu.quit").arg(appName));
    app->actions().last()->setShortcut(QKeySequence(QKeyCombination(Qt::MetaModifier, Qt::Key_Q)));

    QMenu* file = addMenu(QStringLiteral("notes.menu.file"));
    addCommand(file, QStringLiteral("notes.menu.newTab"), QStringLiteral("newNotesTab:"), int(Command::newTab));
    addCommand(file, QStringLiteral("notes.menu.newWindow"), QStringLiteral("newNotesWindow:"), int(Command::newWindow));
    addCommand(file, QStringLiteral("notes.menu.open"), QStringLiteral("openDocument:"), int(Command::open));
    QMenu* recents = file->addMenu(text("notes.menu.recents"));
    recents->setObjectName(QStringLiteral("notes.menu.recents"));
    m_recentsMenu = recents;
    connect(recents, &QMenu::aboutToShow, recents, [this, recents] { rebuildRecentsMenu(recents); });
    addSeparator(file);
    addCommand(file, QStringLiteral("notes.menu.save"), QStringLiteral("saveDocument:"), int(Command::save));
    addCommand(file, QStringLiteral("notes.menu.saveAs"), QStringLiteral("saveDocumentAs:"), int(Command::saveAs));
    addSeparator(file);
    addCommand(file, QStringLiteral("notes.menu.writesThrough"), QStringLiteral("toggleWritesThrough:"), std::nullopt);
    addCommand(file, QStringLiteral("notes.menu.discardDraft"), QStringLiteral("discardDraftAndClose:"), std::nullopt);
    addSeparator(file);
    addCommand(file, QStringLiteral("notes.menu.pageSetup"), QStringLiteral("notesPageSetup:"), std::nullopt);
    addCommand(file, QStringLiteral("notes.menu.print"), QStringLiteral("notesPrint:"), int(Command::print));
    addSeparator(file);
    addCommand(file, QStringLiteral("notes.menu.closeTab"), QStringLiteral("notesCloseTab:"), int(Command::closeTab));
    addCommand(file, QStringLiteral("notes.menu.closeWindow"), QStringLiteral("notesCloseWindow:"), int(Command::closeWindow));

    QMenu* edit = addMenu(QStringLiteral("notes.menu.edit"));
    addCommand(edit, QStringLiteral("notes.menu.undo"), QStringLiteral("undo:"), int(Command::undo));
    addCommand(edit, QStringLiteral("notes.menu.redo"), QStringLiteral("redo:"), int(Command::redo));
    addSeparator(edit);
    addCommand(edit, QStringLiteral("notes.menu.cut"), QStringLiteral("cut:"), int(Command::cut));
    addCommand(edit, QStringLiteral("notes.menu.copy"), QStringLiteral("copy:"), int(Command::copy));
    addCommand(edit, QStringLiteral("notes.menu.paste"), QStringLiteral("paste:"), int(Command::paste));
    addCommand(edit, QStringLiteral("notes.menu.delete"), QStringLiteral("delete:"), std::nullopt);
    addSeparator(edit);
    addCommand(edit, QStringLiteral("notes.menu.selectAll"), QStringLiteral("selectAll:"), int(Command::selectAll));
    addSeparator(edit);
    addCommand(edit, QStringLiteral("notes.menu.find"), QStringLiteral("notesShowFind:"), int(Command::find));
    addCommand(edit, QStringLiteral("notes.menu.replace"), QStringLiteral("notesShowReplace:"), int(Command::replace));
    addCommand(edit, QStringLiteral("notes.menu.findNext"), QStringLiteral("notesFindNext:"), int(Command::findNext));
    addCommand(edit, QStringLiteral("notes.menu.findPrevious"), QStringLiteral("notesFindPrevious:"), int(Command::findPrevious));
    addSeparator(edit);
    addCommand(edit, QStringLiteral("notes.menu.goToLine"), QStringLiteral("notesGoToLine:"), int(Command::goToLine));
    addSeparator(edit);
    addCommand(edit, QStringLiteral("notes.menu.dateTime"), QStringLiteral("notesInsertDateTime:"), int(Command::dateTime));
    addSeparator(edit);
    QMenu* spelling = edit->addMenu(text("notes.menu.spelling"));
    spelling->setObjectName(QStringLiteral("notes.menu.spelling"));
    connect(spelling, &QMenu::aboutToShow, spelling, [this, spelling] { menuAboutToShow(spelling); });
    addCommand(spelling, QStringLiteral("notes.menu.spelling.showPanel"), QStringLiteral("showGuessPanel:"),
               int(Command::showSpelling));
    addCommand(spelling, QStringLiteral("notes.menu.spelling.checkNow"), QStringLiteral("checkSpelling:"),
               int(Command::checkSpelling));
    addSeparator(spelling);
    addCommand(spelling, QStringLiteral("notes.menu.spelling.toggle"), QStringLiteral("toggleSpellChecking:"), std::nullopt);

    QMenu* format = addMenu(QStringLiteral("notes.menu.format"));
    addCommand(format, QStringLiteral("notes.menu.wordWrap"), QStringLiteral("toggleWordWrap:"), std::nullopt);
    addCommand(format, QStringLiteral("notes.menu.font"), QStringLiteral("notesChooseFont:"), std::nullopt);

    QMenu* view = addMenu(QStringLiteral("notes.menu.view"));
    addCommand(view, QStringLiteral("notes.menu.zoomIn"), QStringLiteral("notesZoomIn:"), int(Command::zoomIn));
    addCommand(view, QStringLiteral("notes.menu.zoomOut"), QStringLiteral("notesZoomOut:"), int(Command::zoomOut));
    addCommand(view, QStringLiteral("notes.menu.zoomReset"), QStringLiteral("notesZoomReset:"), int(Command::zoomReset));
    addSeparator(view);
    addCommand(view, QStringLiteral("notes.menu.statusBar"), QStringLiteral("toggleStatusBar:"), std::nullopt);

    QMenu* window = addMenu(QStringLiteral("notes.menu.window"));
    addCommand(window, QStringLiteral("notes.menu.minimize"), QStringLiteral("performMiniaturize:"), std::nullopt)
        ->setShortcut(QKeySequence(QKeyCombination(Qt::MetaModifier, Qt::Key_M)));

    addMenu(QStringLiteral("notes.menu.help"));

    for (const QPointer<QMenuBar>& bar : std::as_const(m_menuBars)) {
        if (!bar)
            continue;
        bar->clear();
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
    connect(menu, &QMenu::aboutToShow, menu, [this, menu] { menuAboutToShow(menu); });
    m_menus << menu;
    return menu;
}

QAction* NotesAppDelegate::addCommand(QMenu* menu, const QString& titleKey, const QString& selector,
                                      std::optional<int> command)
{
    QAction* action = menu->addAction(L::string(titleKey));
    action->setObjectName(selector);
    if (command) {
        const ShortcutPolicy policy = m_rerur.shortcutPolicy(SatelliteModuleID::notes);
        action->setShortcuts(NotesMenuKeys::keySequences(Command(*command), policy));
    }
    // Shortcuts work in every editor window, whichever of them holds the menu bar that owns the action.
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(action, &QAction::triggered, action, [this, selector] { dispatch(selector); });
    return action;
}

void NotesAppDelegate::addSeparator(QMenu* menu)
{
    menu->addSeparator();
}

QAction* NotesAppDelegate::action(const QString& selector) const
{
    for (QMenu* menu : m_menus) {
        if (auto* found = menu->findChild<QAction*>(selector))
            return found;
        for (QAction* item : menu->actions()) {
            if (item->objectName() == selector)
                return item;
            if (item->menu()) {
                for (QAction* inner : item->menu()->actions()) {
                    if (inner->objectName() == selector)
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

} // namespace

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
            if (NoteWindowController* controller = selectedController(qobject_cast<WindowTabGroup*>(QApplication::activeWindow())))
                controller->checkDiskOnFocus();
        });
    }
    if (event->type() == QEvent::Show) {
        if (auto* group = qobject_cast<WindowTabGroup*>(watched); group && group->layout()
                                                                  && !group->findChild<QMenuBar*>(QStringLiteral("notesMenuBar"))) {
            auto* bar = new QMenuBar(group);
            bar->setObjectName(QStringLiteral("notesMenuBar"));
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
        QAction* item = menu->addAction(titles[i]);
        item->setObjectName(QStringLiteral("openRecentFile:"));
        item->setData(path);
        item->setToolTip(abbreviated(path));
        connect(item, &QAction::triggered, item, [this, path] { openRecentFile(path); });
    }
    menu->setToolTipsVisible(true);
    if (!urls.isEmpty())
        menu->addSeparator();
    QAction* clear = menu->addAction(L::string(QStringLiteral("notes.menu.recents.clear")));
    clear->setObjectName(QStringLiteral("clearRecentFiles:"));
    clear->setEnabled(!m_recentFiles.isEmpty());
    connect(clear, &QAction::triggered, clear, [this] { clearRecentFiles(); });
}

void NotesAppDelegate::openRecentFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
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

bool NotesAppDelegate::dispatch(const QString& selector)
{
    if (NoteWindowController* controller = keyController()) {
        if (const auto enabled = controller->validate(selector, action(selector))) {
            if (!*enabled)
                return false;
            return controller->perform(selector);
        }
    }
    if (const auto enabled = validateOwn(selector); enabled && !*enabled)
        return false;
    return performOwn(selector);
}

void NotesAppDelegate::validate(QAction* item)
{
    const QString selector = item->objectName();
    if (NoteWindowController* controller = keyController()) {
        if (const auto enabled = controller->validate(selector, item)) {
            item->setEnabled(*enabled);
            return;
        }
    }
    const auto enabled = validateOwn(selector);
    // Actions nobody answers here are disabled, as the platform does for an action without a target.
    item->setEnabled(enabled.value_or(false));
}

namespace {

/// The method of the focused widget that answers an edit command (its slot of that name), if any.
const char* editSlot(const QString& selector)
{
    static const std::pair<const char*, const char*> slots[] = {
        {"undo:", "undo"}, {"redo:", "redo"}, {"cut:", "cut"}, {"copy:", "copy"}, {"paste:", "paste"},
        {"selectAll:", "selectAll"}, {"delete:", "removeSelectedText"},
    };
    for (const auto& [name, slot] : slots) {
        if (selector == QLatin1String(name))
            return slot;
    }
    return nullptr;
}

bool focusAnswers(const char* slot)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !slot)
        return false;
    const QMetaObject* meta = focus->metaObject();
    return meta->indexOfMethod(QMetaObject::normalizedSignature(QByteArray(QByteArray(slot) + "()").constData()).constData()) >= 0;
}

} // namespace

std::optional<bool> NotesAppDelegate::validateOwn(const QString& selector) const
{
    if (selector.isEmpty())
        return true;
    if (const char* slot = editSlot(selector))
        return focusAnswers(slot);
    if (selector == QLatin1String("clearRecentFiles:"))
        return !m_recentFiles.isEmpty();
    if (selector == QLatin1String("notesCloseTab:"))
        return TabbedWindow::keyWindow() != nullptr;
    static const QStringList own{
        QStringLiteral("orderFrontStandardAboutPanel:"), QStringLiteral("openRerurPreferences:"),
        QStringLiteral("terminate:"),                    QStringLiteral("newNotesTab:"),
        QStringLiteral("newNotesWindow:"),               QStringLiteral("openDocument:"),
        QStringLiteral("performMiniaturize:"),
    };
    if (own.contains(selector))
        return true;
    return std::nullopt;
}

bool NotesAppDelegate::performOwn(const QString& selector)
{
    // Edit commands go to the focused widget, the first responder of the key window.
    if (const char* slot = editSlot(selector)) {
        if (!focusAnswers(slot))
            return false;
        return QMetaObject::invokeMethod(QApplication::focusWidget(), slot);
    }
    if (selector == QLatin1String("newNotesTab:"))
        newNotesTab();
    else if (selector == QLatin1String("newNotesWindow:"))
        newNotesWindow();
    else if (selector == QLatin1String("openDocument:"))
        openDocument();
    else if (selector == QLatin1String("notesCloseTab:"))
        notesCloseTab();
    else if (selector == QLatin1String("openRerurPreferences:"))
        openRerurPreferences();
    else if (selector == QLatin1String("clearRecentFiles:"))
        clearRecentFiles();
    else if (selector == QLatin1String("terminate:"))
        terminate();
    else if (selector == QLatin1String("orderFrontStandardAboutPanel:"))
        QMessageBox::about(keyWindow(), text("notes.menu.about").arg(text("notes.window.title")),
                           QStringLiteral("%1 %2").arg(QApplication::applicationName(), QApplication::applicationVersion()));
    else if (selector == QLatin1String("performMiniaturize:")) {
        if (QWidget* window = keyWindow())
            window->window()->showMinimized();
    } else
        return false;
    return true;
}

} // namespace qv::notesapp
