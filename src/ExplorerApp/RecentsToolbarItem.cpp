#include "ExplorerApp/RecentsToolbarItem.h"

#include <QAction>
#include <QMenu>

#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::explorerapp {

namespace {
// Marks the menu's folder items; any other item opens nothing.
constexpr char kFolder[] = "explorer.recentFolder";
}  // namespace

RecentsToolbarItem::RecentsToolbarItem(const QString& label, QWidget* parent) : QToolButton(parent)
{
    setObjectName(QString::fromLatin1(kIdentifier));
    setAccessibleName(label);
    setText(label);
    setRerurToolTip(this, label);
    setIcon(ui::SymbolImages::icon(explorer::CommandCatalog::descriptor(explorer::CommandID::recents).symbolName));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("explorer.recents.menu"));
    connect(m_menu, &QMenu::aboutToShow, this, &RecentsToolbarItem::rebuildMenu);
    connect(m_menu, &QMenu::triggered, this, [this](QAction* item) {
        const QVariant folder = item->property(kFolder);
        if (folder.metaType() == QMetaType::fromType<QString>())
            Q_EMIT openFolder(folder.toString());
    });
    setMenu(m_menu);
    validate();
}

RecentsToolbarItem::~RecentsToolbarItem() = default;

void RecentsToolbarItem::validate()
{
    setEnabled(m_hasRecents && m_hasRecents());
}

void RecentsToolbarItem::rebuildMenu()
{
    m_menu->clear();
    if (!m_recentFolders)
        return;
    for (const Entry& entry : m_recentFolders()) {
        QAction* item = m_menu->addAction(QString(entry.title).replace(u'&', QStringLiteral("&&")));
        item->setProperty(kFolder, entry.folder);
    }
}

}  // namespace qv::explorerapp

#include "moc_RecentsToolbarItem.cpp"
