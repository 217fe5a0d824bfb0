#pragma once

#include <optional>

#include <QString>

#include "PaintApp/PaintGlyph.h"
#include "PaintCore/GridSpacing.h"
#include "PaintCore/PaintCommand.h"

class QAction;
class QMenu;
class QObject;

// What a paint menu item carries: a command item holds the command's raw value as its data; a grid-spacing item
// is marked as such and holds the spacing's raw value.
namespace qv::paintapp::PaintMenuItem {

/// Dynamic property that marks the grid-spacing items.
inline constexpr char gridSpacingProperty[] = "qvPaintGridSpacing";

/// The command named by the item's data; none for anything else.
std::optional<paint::PaintCommand> command(const QAction* item);
bool isGridSpacing(const QAction* item);
/// The item's data as text, whatever it names.
QString value(const QAction* item);

/// A command item titled `title`, without a key equivalent, named and data the command's raw value.
QAction* addCommand(QMenu* menu, paint::PaintCommand command, const QString& title);
/// A grid-spacing item for one preset.
QAction* addGridSpacing(QMenu* menu, const paint::GridSpacing& spacing);

/// The command's 16-point glyph: its symbol when the table has it, else its drawing.
QIcon contextIcon(paint::PaintCommand command, const PaintGlyph::SymbolLookup& symbols);

}  // namespace qv::paintapp::PaintMenuItem
