#include "ExplorerApp/UndecidedEjectMenu.h"

#include <utility>

#include <QMenu>

#include "ExplorerApp/ExplorerContextMenu.h"
#include "ExplorerCore/CommandID.h"

namespace qv::explorerapp {

void UndecidedEjectMenu::watch(QMenu* menu, QString volume)
{
    m_menu = menu;
    m_volume = std::move(volume);
}

void UndecidedEjectMenu::forget()
{
    m_menu.clear();
    m_volume.clear();
}

QAction* UndecidedEjectMenu::answered(const Ejectable& ejectable, bool hidden)
{
    if (!m_menu || !ejectable)
        return nullptr;
    const std::optional<bool> answer = ejectable(m_volume);
    if (!answer)
        return nullptr;
    QMenu* menu = m_menu.data();
    forget();
    if (!*answer || hidden)
        return nullptr;
    QAction* eject = ExplorerContextMenu::addLater(*menu, explorer::CommandID::eject);
    if (eject)
        ExplorerContextMenu::announceAdded(*menu, eject);
    return eject;
}

}  // namespace qv::explorerapp
