#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintToolKind.h"
#include "PaintCore/RibbonGallery.h"

namespace qv::paint {

/// One control of a ribbon group. Only the fields of its kind are set; the others keep their defaults, so
/// two items are equal when kind and payload are. In menus an empty entry stands for a separator.
struct RibbonItem {
    enum class Kind {
        button,       ///< a push button, or a check box for a toggle command
        splitButton,  ///< performs `command`; its arrow opens `menu`
        menuButton,   ///< only opens `menu`, captioned by `titleKey`
        toolPicker,   ///< a grid of `tools`
        gallery,      ///< the shapes or brushes gallery
        outlinePicker,
        fillPicker,
        sizePicker,
        colors,
        gridSpacing,
    };

    Kind kind = Kind::button;
    std::optional<PaintCommand> command;
    QString titleKey;
    QList<std::optional<PaintCommand>> menu;
    QList<PaintToolKind> tools;
    std::optional<RibbonGallery> gallery;

    static RibbonItem button(PaintCommand command) { return {Kind::button, command, {}, {}, {}, {}}; }
    static RibbonItem splitButton(PaintCommand command, QList<std::optional<PaintCommand>> menu)
    {
        return {Kind::splitButton, command, {}, std::move(menu), {}, {}};
    }
    static RibbonItem menuButton(QString titleKey, QList<std::optional<PaintCommand>> menu)
    {
        return {Kind::menuButton, {}, std::move(titleKey), std::move(menu), {}, {}};
    }
    static RibbonItem toolPicker(QList<PaintToolKind> tools)
    {
        return {Kind::toolPicker, {}, {}, {}, std::move(tools), {}};
    }
    static RibbonItem galleryOf(RibbonGallery gallery) { return {Kind::gallery, {}, {}, {}, {}, gallery}; }
    static RibbonItem of(Kind kind) { return {kind, {}, {}, {}, {}, {}}; }

    /// Shown in the large size: the zoom and full-screen buttons, the paste and select split buttons, the
    /// brushes gallery and the size picker.
    bool isLarge() const;

    bool operator==(const RibbonItem&) const = default;
};

}  // namespace qv::paint
