#include "QuorvelleUI/GreenButtonMode.h"

namespace qv::ui {

QString labelKey(GreenButtonMode mode)
{
    switch (mode) {
    case GreenButtonMode::newSpace:
        return QStringLiteral("thumbnail.green.newSpace");
    case GreenButtonMode::fillScreen:
        return QStringLiteral("thumbnail.green.fillScreen");
    }
    return QStringLiteral("thumbnail.green.newSpace");
}

}  // namespace qv::ui
