#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "PaintApp/PaintAppDelegate.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintMenuItem.h"
#include "PaintApp/PaintMenuKeys.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintCore/GridSpacing.h"
#include "PaintCore/PaintRules.h"
#include "PaintCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"

namespace qv::paintapp {

using namespace qv::paint;
using C = PaintCommand;

namespace {

using L::text;

QKeySequence fixedKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::MetaModifier)
{
    return QKeySequence(QKeyCombination(modifiers, key));
}

}  // namespace

void PaintAppDelegate::buildMenu()
{
    std::unique_ptr<QWidget> oldOwner = std::exchange(m_menuOwner, std::make_unique<QWidget>());
    m_menus.clear();
    m_recentsMenu = nullptr;
    const QString appName = text("paint.window.title");

    // Hide, hide others and show all are left out: applications cannot be hidden on X11.
    QMenu* app = addMenu(QStringLiteral("paint.window.title"));
    app->setTitle(appName);
    app->setAccessibleName(appName);
    QAction* about = addFixed(app, QStringLiteral("paint.menu.about"));
    about->setText(text("paint.menu.about").arg(appName));
    connect(about, &QAction::triggered, this, [this, appName] {
        QMessageBox::about(m_controller ? m_controller->window() : nullptr, appName,
                           appName + u' ' + QCoreApplication::applicationVersion());
    });
    app->addSeparator();
    QAction* preferences = addFixed(app, QStringLiteral("paint.menu.preferences"));
    preferences->setShortcut(fixedKey(Qt::Key_Comma));
    connect(preferences, &QAction::triggered, this, &PaintAppDelegate::preferencesRequested);
    app->addSeparator();
    QAction* quit = addFixed(app, QStringLiteral("paint.menu.quit"));
    quit->setText(text("paint.menu.quit").arg(appName));
    quit->setShortcut(fixedKey(Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &PaintAppDelegate::paintQuit);

    QMenu* file = addMenu(QStringLiteral("paint.menu.file"));
    addCommand(file, C::newDocument, QStringLiteral("paint.menu.new"));
    addCommand(file, C::open, QStringLiteral("paint.menu.open"));
    QMenu* recents = file->addMenu(L::string(titleKey(C::openRecent)));
    recents->setObjectName(rawString(C::openRecent));
    recents->setAccessibleName(recents->title());
    m_recentsMenu = recents;
    connect(recents, &QMenu::aboutToShow, recents, [this, recents] {
        // Filled by the window with its recent files; empty without one.
        recents->clear();
        Q_EMIT recentsMenuAboutToShow(recents);
    });
    addCommand(file, C::clearRecentFiles);
    file->addSeparator();
    addCommand(file, C::save, QStringLiteral("paint.menu.save"));
    addCommand(file, C::saveAs, QStringLiteral("paint.menu.saveAs"));
    file->addSeparator();
    for (PaintCommand command : RibbonLayout::printMenu())
        addCommand(file, command);
    file->addSeparator();
    addCommand(file, C::imageProperties);
    file->addSeparator();
    QAction* close = addFixed(file, QStringLiteral("paint.menu.close"));
    close->setShortcut(fixedKey(Qt::Key_W));
    connect(close, &QAction::triggered, this, [this] {
        if (m_controller && m_controller->window())
            m_controller->window()->close();
    });

    QMenu* edit = addMenu(QStringLiteral("paint.menu.edit"));
    addCommand(edit, C::undo, QStringLiteral("paint.menu.undo"));
    addCommand(edit, C::redo, QStringLiteral("paint.menu.redo"));
    edit->addSeparator();
    addCommand(edit, C::cut, QStringLiteral("paint.menu.cut"));
    addCommand(edit, C::copy, QStringLiteral("paint.menu.copy"));
    addCommand(edit, C::paste, QStringLiteral("paint.menu.paste"));
    addCommand(edit, C::pasteFrom, QStringLiteral("paint.menu.pasteFrom"));
    addCommand(edit, C::deleteSelection, QStringLiteral("paint.menu.delete"));
    edit->addSeparator();
    addCommand(edit, C::selectAll, QStringLiteral("paint.menu.selectAll"));
    addCommand(edit, C::invertSelection, QStringLiteral("paint.menu.invertSelection"));
    edit->addSeparator();
    addCommand(edit, C::editColors, QStringLiteral("paint.menu.customColors"));
    addCommand(edit, C::pickScreenColor);

    QMenu* image = addMenu(QStringLiteral("paint.menu.image"));
    addCommand(image, C::crop, QStringLiteral("paint.menu.crop"));
    image->addSeparator();
    addCommand(image, C::rotateRight, QStringLiteral("paint.menu.rotateRight"));
    addCommand(image, C::rotateLeft, QStringLiteral("paint.menu.rotateLeft"));
    addCommand(image, C::rotate180, QStringLiteral("paint.menu.rotate180"));
    image->addSeparator();
    addCommand(image, C::flipHorizontal, QStringLiteral("paint.menu.flipHorizontal"));
    addCommand(image, C::flipVertical, QStringLiteral("paint.menu.flipVertical"));
    image->addSeparator();
    addCommand(image, C::resize, QStringLiteral("paint.menu.resizeImage"));
    addCommand(image, C::resizeCanvas, QStringLiteral("paint.menu.resizeCanvas"));

    QMenu* view = addMenu(QStringLiteral("paint.menu.view"));
    addCommand(view, C::zoomIn, QStringLiteral("paint.menu.zoomIn"));
    addCommand(view, C::zoomOut, QStringLiteral("paint.menu.zoomOut"));
    addCommand(view, C::zoomNormal, QStringLiteral("paint.menu.zoomNormal"));
    addCommand(view, C::zoomFit);
    view->addSeparator();
    addCommand(view, C::rulers);
    addCommand(view, C::gridLines);
    addCommand(view, C::gridSnap);
    addGridSpacingMenu(view);
    addCommand(view, C::statusBar);
    view->addSeparator();
    addCommand(view, C::fullScreen);

    QMenu* window = addMenu(QStringLiteral("paint.menu.window"));
    QAction* minimize = addFixed(window, QStringLiteral("paint.menu.minimize"));
    minimize->setShortcut(fixedKey(Qt::Key_M));
    connect(minimize, &QAction::triggered, this, [this] {
        if (m_controller && m_controller->window())
            m_controller->window()->showMinimized();
    });
    m_windowItem = window->addAction(appName);
    m_windowItem->setObjectName(QStringLiteral("paint.menu.windowItem"));
    connect(m_windowItem, &QAction::triggered, this, [this] {
        if (!m_controller || !m_controller->window())
            return;
        QWidget* w = m_controller->window();
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->raise();
        w->activateWindow();
    });

    attachMenus();
    validateMenus();
    oldOwner.reset();
    Q_EMIT menusRebuilt();
}

QMenu* PaintAppDelegate::addMenu(const QString& titleKey)
{
    auto* menu = new QMenu(L::string(titleKey), m_menuOwner.get());
    menu->setObjectName(titleKey);
    menu->setAccessibleName(menu->title());
    connect(menu, &QMenu::aboutToShow, menu, [this, menu] { validateMenu(menu); });
    m_menus << menu;
    return menu;
}

QAction* PaintAppDelegate::addFixed(QMenu* menu, const QString& titleKey)
{
    QAction* item = menu->addAction(L::string(titleKey));
    item->setObjectName(titleKey);
    item->setShortcutContext(Qt::ApplicationShortcut);
    return item;
}

QAction* PaintAppDelegate::addCommand(QMenu* menu, PaintCommand command, const QString& titleKey)
{
    QAction* item =
        PaintMenuItem::addCommand(menu, command, L::string(titleKey.isEmpty() ? paint::titleKey(command) : titleKey));
    item->setShortcuts(PaintMenuKeys::keySequences(command, m_rerur.shortcutPolicy(SatelliteModuleID::paint)));
    // The keys work wherever the window has focus, as in the editor.
    item->setShortcutContext(Qt::ApplicationShortcut);
    connect(item, &QAction::triggered, this, [this, item] { performCommand(item); });
    return item;
}

void PaintAppDelegate::addGridSpacingMenu(QMenu* view)
{
    QMenu* spacing = view->addMenu(text("paint.menu.gridSpacing"));
    spacing->setObjectName(QStringLiteral("paint.menu.gridSpacing"));
    spacing->setAccessibleName(spacing->title());
    connect(spacing, &QMenu::aboutToShow, spacing, [this, spacing] { validateMenu(spacing); });
    for (const GridSpacing& preset : GridSpacing::presets()) {
        QAction* item = PaintMenuItem::addGridSpacing(spacing, preset);
        connect(item, &QAction::triggered, this, [this, item] {
            if (m_controller)
                m_controller->setGridSpacing(item);
            validateMenus();
        });
    }
}

void PaintAppDelegate::attachMenus()
{
    if (!m_controller)
        return;
    QMenuBar* bar = m_controller->menuBar();
    if (!bar)
        return;
    bar->clear();
    for (QMenu* menu : std::as_const(m_menus))
        bar->addMenu(menu);
}

void PaintAppDelegate::performCommand(const QAction* item)
{
    const std::optional<PaintCommand> command = PaintMenuItem::command(item);
    if (!command)
        return;
    switch (PaintRules::windowlessAction(*command, m_controller != nullptr)) {
    case PaintRules::WindowlessAction::forwardToWindow:
        if (QWidget* window = m_controller->window(); window && window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        m_controller->perform(*command);
        break;
    case PaintRules::WindowlessAction::openWindow:
        (void)openWindowFor(*command);
        break;
    case PaintRules::WindowlessAction::ignore:
        break;
    }
}

QCoro::Task<> PaintAppDelegate::openWindowFor(PaintCommand command)
{
    QPointer self(this);
    PaintWindowController* controller = co_await makeWindowController(true);
    if (!self || !controller)
        co_return;
    // A fresh window is already the new image; open still asks for a file.
    if (command == C::open)
        controller->perform(C::open);
}

bool PaintAppDelegate::validateMenuItem(QAction* item)
{
    if (!item)
        return false;
    if (m_controller)
        return m_controller->validateMenuItem(item);
    if (PaintMenuItem::isGridSpacing(item)) {
        item->setEnabled(false);
        item->setChecked(false);
        return false;
    }
    const std::optional<PaintCommand> command = PaintMenuItem::command(item);
    const bool enabled =
        !command || PaintRules::windowlessAction(*command, false) == PaintRules::WindowlessAction::openWindow;
    item->setEnabled(enabled);
    return enabled;
}

void PaintAppDelegate::validateMenu(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        if (QMenu* inner = item->menu()) {
            if (inner != m_recentsMenu)
                validateMenu(inner);
            continue;
        }
        validateMenuItem(item);
    }
}

void PaintAppDelegate::validateMenus()
{
    for (QMenu* menu : std::as_const(m_menus))
        validateMenu(menu);
    if (m_windowItem) {
        QWidget* window = m_controller ? m_controller->window() : nullptr;
        m_windowItem->setVisible(window != nullptr);
        m_windowItem->setEnabled(window != nullptr);
        if (window)
            m_windowItem->setText(window->windowTitle().remove(QStringLiteral("[*]")));
    }
}

}  // namespace qv::paintapp
