#pragma once

#include <QList>
#include <QString>

#include "PaintCore/RibbonItem.h"

namespace qv::paint {

/// A captioned group of controls under a ribbon tab.
struct RibbonGroup {
    QString titleKey;
    QList<RibbonItem> items;

    bool operator==(const RibbonGroup&) const = default;
};

}  // namespace qv::paint
