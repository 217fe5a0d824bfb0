#pragma once

#include <variant>

#include <QList>
#include <QString>

#include "PaintCore/ImageEncoders.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintToolKind.h"

namespace qv::paint {

struct PaintCommandState;

/// The menu a right click on the canvas opens: only enabled entries, never a leading, trailing or doubled
/// separator, and no submenu left empty. An empty list opens no menu.
class PaintContextMenu final {
public:
    struct Entry {
        PaintCommand command;
        bool operator==(const Entry&) const = default;
    };
    struct Submenu {
        QString titleKey;
        QList<PaintCommand> commands;
        bool operator==(const Submenu&) const = default;
    };
    struct Separator {
        bool operator==(const Separator&) const = default;
    };
    using Item = std::variant<Entry, Submenu, Separator>;

    PaintContextMenu() = delete;

    static QList<Item> items(const PaintCommandState& state, ImageEncoders encoders = ImageEncoders::system());
    /// The commands of items() in menu order, submenus flattened.
    static QList<PaintCommand> commands(const PaintCommandState& state,
                                        ImageEncoders encoders = ImageEncoders::system());
    /// "paint.context.resize" for resize, else the command's own title key.
    static QString titleKey(PaintCommand command);
    /// A right press opens the menu under a selection tool or over the selection; otherwise it draws with
    /// the secondary colour.
    static bool opensOnRightClick(PaintToolKind tool, bool overSelection);
};

}  // namespace qv::paint
