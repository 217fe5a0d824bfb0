#include "Snap/PanelSize.h"

namespace qv::snap {

double scale(PanelSize size)
{
    switch (size) {
    case PanelSize::small:
        return 0.5;
    case PanelSize::medium:
        return 0.75;
    case PanelSize::large:
        return 1.0;
    }
    return 1.0;
}

}  // namespace qv::snap
