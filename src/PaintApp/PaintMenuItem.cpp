#include "PaintApp/PaintMenuItem.h"

#include <QAction>
#include <QMenu>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp::PaintMenuItem {

using paint::PaintCommand;

std::optional<PaintCommand> command(const QAction* item)
{
    if (!item || isGridSpacing(item) || item->data().typeId() != QMetaType::QString)
        return std::nullopt;
    return qv::enumFromString<PaintCommand>(item->data().toString());
}

bool isGridSpacing(const QAction* item)
{
    return item && item->property(gridSpacingProperty).toBool();
}

QString value(const QAction* item)
{
    return item && item->data().typeId() == QMetaType::QString ? item->data().toString() : QString();
}

QAction* addCommand(QMenu* menu, PaintCommand command, const QString& title)
{
    QAction* item = menu->addAction(title);
    item->setObjectName(rawString(command));
    item->setData(rawString(command));
    return item;
}

QAction* addGridSpacing(QMenu* menu, const paint::GridSpacing& spacing)
{
    const QString title = spacing.isAutomatic()
                              ? L::string(QStringLiteral("paint.gridSpacing.automatic"))
                              : L::string(QStringLiteral("paint.gridSpacing.fixed")).arg(*spacing.fixedStep());
    QAction* item = menu->addAction(title);
    item->setObjectName(QStringLiteral("paint.gridSpacing.") + spacing.rawValue());
    item->setData(spacing.rawValue());
    item->setProperty(gridSpacingProperty, true);
    item->setCheckable(true);
    return item;
}

QIcon contextIcon(PaintCommand command, const PaintGlyph::SymbolLookup& symbols)
{
    return PaintGlyph::image(command, 16, symbols).icon();
}

}  // namespace qv::paintapp::PaintMenuItem
