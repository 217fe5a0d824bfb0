#include "QuorvelleUI/AgentEditMenu.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::ui {

namespace {

const QString kHostName = QStringLiteral("qv.agentEditMenu");

/// Holds the installed menu and carries its shortcuts. The actions belong to no visible widget, so Qt's shortcut
/// map never matches them; the keys are matched here, before the focused widget sees them.
class EditMenuHost final : public QObject {
public:
    EditMenuHost(QCoreApplication* application, QMenu* menu) : QObject(application), m_menu(menu)
    {
        setObjectName(kHostName);
        application->installEventFilter(this);
    }

    QMenu* menu() const { return m_menu.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        if (watched != QApplication::focusWidget())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        for (const auto& entry : AgentEditMenu::entries()) {
            if (!entry || !key->matches(entry->shortcut) || !EditActions::ofFocus(entry->action))
                continue;
            if (event->type() == QEvent::ShortcutOverride) {
                // Claims the key, so that the press comes to this filter rather than to another shortcut.
                event->accept();
                return true;
            }
            if (QAction* action = actionFor(entry->titleKey))
                action->trigger();
            return true;
        }
        return false;
    }

private:
    QAction* actionFor(const QString& titleKey) const { return m_menu->findChild<QAction*>(titleKey); }

    std::unique_ptr<QMenu> m_menu;
};

EditMenuHost* hostOf(QCoreApplication* application)
{
    return application ? application->findChild<EditMenuHost*>(kHostName, Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

const std::array<std::optional<AgentEditMenu::Entry>, 7>& AgentEditMenu::entries()
{
    static const std::array<std::optional<Entry>, 7> table{{
        Entry{QStringLiteral("notes.menu.undo"), EditCommand::undo, QStringLiteral("z"), ModifierCombo::command,
              QKeySequence::Undo},
        Entry{QStringLiteral("notes.menu.redo"), EditCommand::redo, QStringLiteral("z"),
              ModifierCombo{ModifierCombo::command, ModifierCombo::shift}, QKeySequence::Redo},
        std::nullopt,
        Entry{QStringLiteral("notes.menu.cut"), EditCommand::cut, QStringLiteral("x"), ModifierCombo::command,
              QKeySequence::Cut},
        Entry{QStringLiteral("notes.menu.copy"), EditCommand::copy, QStringLiteral("c"), ModifierCombo::command,
              QKeySequence::Copy},
        Entry{QStringLiteral("notes.menu.paste"), EditCommand::paste, QStringLiteral("v"), ModifierCombo::command,
              QKeySequence::Paste},
        Entry{QStringLiteral("notes.menu.selectAll"), EditCommand::selectAll, QStringLiteral("a"),
              ModifierCombo::command, QKeySequence::SelectAll},
    }};
    return table;
}

QMenu* AgentEditMenu::makeMainMenu()
{
    auto* main = new QMenu();
    main->setObjectName(QStringLiteral("agentMainMenu"));
    main->setAccessibleName(L::string(QStringLiteral("app.name")));

    auto* appMenu = new QMenu(L::string(QStringLiteral("app.name")), main);
    appMenu->setObjectName(QStringLiteral("app.name"));
    appMenu->setAccessibleName(appMenu->title());
    QAction* appItem = main->addMenu(appMenu);
    appItem->setText(L::string(QStringLiteral("app.name")));

    const QString editTitle = L::string(QStringLiteral("notes.menu.edit"));
    auto* edit = new QMenu(editTitle, main);
    edit->setObjectName(QStringLiteral("notes.menu.edit"));
    edit->setAccessibleName(editTitle);
    for (const auto& entry : entries()) {
        if (!entry) {
            edit->addSeparator();
            continue;
        }
        auto* action = new QAction(L::string(entry->titleKey), main);
        action->setObjectName(entry->titleKey);
        action->setShortcuts(entry->shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
        const EditCommand command = entry->action;
        // Whichever widget has the focus when the command runs answers it, as the first responder would.
        QObject::connect(action, &QAction::triggered, action, [command] { EditActions::triggerForFocus(command); });
        edit->addAction(action);
    }
    QAction* editItem = main->addMenu(edit);
    editItem->setText(editTitle);
    return main;
}

void AgentEditMenu::install(QCoreApplication* application)
{
    if (!application)
        return;
    delete hostOf(application);
    new EditMenuHost(application, makeMainMenu());
}

QMenu* AgentEditMenu::installed(QCoreApplication* application)
{
    EditMenuHost* host = hostOf(application);
    return host ? host->menu() : nullptr;
}

}  // namespace qv::ui
