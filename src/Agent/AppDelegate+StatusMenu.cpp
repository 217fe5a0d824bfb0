// The delegate's status item and status menu, and the shortcut style it sets.
#include <algorithm>
#include <set>

#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Satellites/SatelliteOpenable.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/MenuActionItem.h"
#include "QuorvelleCoreUI/MenuChoice.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::agent {

namespace {

/// The core library's tray image, else the symbol table's drawing.
QIcon menuBarIcon()
{
    // Naming the core's resource loads it; the image sits beside the strings tables.
    (void)L::bundle();
    const QString path = QStringLiteral(":/quorvelle/images/MenuBarIcon.svg");
    if (QFile::exists(path)) {
        QIcon icon(path);
        if (!icon.isNull())
            return icon;
    }
    return ui::SymbolImages::icon(QStringLiteral("rectangle.3.group"));
}

/// Whether any menu already shows the item.
bool isInAMenu(const QAction* action)
{
    const auto owners = action->associatedObjects();
    return std::any_of(owners.begin(), owners.end(), [](const QObject* o) { return qobject_cast<const QMenu*>(o); });
}

}  // namespace

void AppDelegate::refreshActivationPolicy()
{
    const ActivationPolicy wanted = m_model->preferences().presence == RerurPresence::menuBar
                                        ? ActivationPolicy::accessory
                                        : ActivationPolicy::regular;
    if (m_activationPolicy != wanted)
        m_activationPolicy = wanted;
}

void AppDelegate::refreshStatusItem()
{
    refreshActivationPolicy();
    if (m_model->preferences().presence == RerurPresence::dock) {
        m_statusItem.reset();
        m_statusMenu.reset();
        return;
    }
    if (m_statusItem)
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !m_toldNoTrayHost) {
        // The icon appears by itself once a tray host comes; until then a second launch shows the preferences.
        m_toldNoTrayHost = true;
        qCInfo(lcShell).noquote() << QStringLiteral(
            "nenhuma área de notificação na sessão; o ícone do agente aparece quando houver uma");
    }
    m_statusMenu = std::make_unique<QMenu>();
    m_statusMenu->setObjectName(QStringLiteral("menu.status"));
    m_statusItem = std::make_unique<QSystemTrayIcon>(menuBarIcon());
    m_statusItem->setObjectName(QStringLiteral("menu.statusItem"));
    m_statusItem->setContextMenu(m_statusMenu.get());
    retitleStatusItem();
    // The menu's entries are made at each opening; the icon's own texts stay until told.
    connect(m_model.get(), &AppModel::languageVersionChanged, m_statusItem.get(), [self = QPointer(this)] {
        if (self)
            self->retitleStatusItem();
    });
    connect(m_statusMenu.get(), &QMenu::aboutToShow, this, [self = QPointer(this)] {
        if (!self || !self->m_statusMenu)
            return;
        if (self->m_services.aheadOfPreferences)
            self->m_services.aheadOfPreferences();
        self->buildMenu(*self->m_statusMenu);
    });
    // A left click opens the same menu as the right one.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this,
            [self = QPointer(this)](QSystemTrayIcon::ActivationReason reason) {
                if (self && self->m_statusMenu && reason == QSystemTrayIcon::Trigger)
                    self->m_statusMenu->popup(QCursor::pos());
            });
    m_statusItem->show();
}

void AppDelegate::retitleStatusItem()
{
    if (!m_statusItem || !m_statusMenu)
        return;
    const QString description = L::string(QStringLiteral("menu.iconDescription"));
    m_statusItem->setToolTip(description);
    m_statusMenu->setAccessibleName(description);
}

void AppDelegate::buildMenu(QMenu& menu)
{
    // Read so that the titles follow a language change.
    (void)m_model->languageVersion();
    menu.clear();

    auto* preferences = new QAction(L::string(QStringLiteral("menu.preferences")), &menu);
    preferences->setObjectName(QStringLiteral("menu.preferences"));
    preferences->setShortcut(QKeySequence(QKeySequence::Preferences));
    preferences->setShortcutVisibleInContextMenu(true);
    connect(preferences, &QAction::triggered, this, [self = QPointer(this)] {
        if (self)
            self->showPreferences(std::nullopt);
    });
    menu.addAction(preferences);
    menu.addSeparator();
    menu.addSection(L::string(QStringLiteral("prefs.general.title")));
    menu.addAction(shortcutStyleItem(menu));

    QList<std::shared_ptr<Module>> openable;
    for (const auto& module : m_registry->all()) {
        if (!module->isRunning())
            continue;
        if (module->satelliteOpenable())
            openable.append(module);
        QList<QAction*> free;
        for (QAction* item : module->menuItems(&menu))
            if (item && !isInAMenu(item))
                free.append(item);
        if (free.isEmpty())
            continue;
        menu.addSeparator();
        menu.addSection(L::string(module->displayNameKey()));
        menu.addActions(free);
    }

    if (!openable.isEmpty()) {
        menu.addSeparator();
        for (const auto& module : openable) {
            const std::weak_ptr<Module> weak = module;
            auto* open = new MenuActionItem(
                L::string(QStringLiteral("menu.open")).arg(L::string(module->displayNameKey())),
                [weak] {
                    if (const auto m = weak.lock())
                        if (auto* o = m->satelliteOpenable())
                            o->openFromMenu();
                },
                &menu);
            open->setObjectName(QStringLiteral("menu.open.") + module->id());
            menu.addAction(open);
        }
    }

    menu.addSeparator();
    auto* quit = new QAction(L::string(QStringLiteral("menu.quit")), &menu);
    quit->setObjectName(QStringLiteral("menu.quit"));
    quit->setShortcut(QKeySequence(QKeySequence::Quit));
    quit->setShortcutVisibleInContextMenu(true);
    connect(quit, &QAction::triggered, this, [self = QPointer(this)] {
        if (self)
            self->terminate();
    });
    menu.addAction(quit);
}

QAction* AppDelegate::shortcutStyleItem(QMenu& menu)
{
    const RerurPreferences& prefs = m_model->preferences();
    std::set<ShortcutStyle> styles;
    if (prefs.shortcutScope == ShortcutScope::perApp) {
        for (const QString& id : SatelliteModuleID::all)
            styles.insert(shortcutStyle(prefs.shortcutPolicy(id).primary));
    } else {
        styles.insert(shortcutStyle(prefs.primaryModifier));
    }
    // Applications that disagree leave every choice unmarked.
    const std::optional<ShortcutStyle> current =
        styles.size() == 1 ? std::optional<ShortcutStyle>(*styles.begin()) : std::nullopt;
    QList<std::pair<std::optional<ShortcutStyle>, QString>> options;
    for (const ShortcutStyle style : allCases<ShortcutStyle>())
        options.append({style, L::string(titleKey(style))});
    QAction* item = choiceMenuItem<std::optional<ShortcutStyle>>(
        L::string(QStringLiteral("prefs.general.shortcutStyle")), current, options,
        [self = QPointer(this)](const std::optional<ShortcutStyle>& chosen) {
            if (self && chosen)
                (void)self->setShortcutStyle(*chosen);
        },
        &menu);
    item->setObjectName(QStringLiteral("prefs.general.shortcutStyle"));
    return item;
}

Expected<void, QString> AppDelegate::setShortcutStyle(ShortcutStyle style)
{
    auto stored = storePreferences([style](RerurPreferences& p) {
        const ModifierCombo primary = primaryModifier(style);
        if (p.shortcutScope == ShortcutScope::perApp) {
            for (const QString& id : SatelliteModuleID::all) {
                ShortcutPolicy policy = p.shortcutPolicy(id);
                policy.primary = primary;
                p.setShortcutPolicy(policy, id);
            }
        } else {
            p.primaryModifier = primary;
        }
    });
    if (!stored)
        qCCritical(lcShell).noquote() << QStringLiteral("o estilo de atalhos não foi gravado: %1").arg(stored.error());
    refreshStatusItem();
    return stored;
}

}  // namespace qv::agent
