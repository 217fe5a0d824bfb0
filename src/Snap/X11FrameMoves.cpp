#include "Snap/X11FrameMoves.h"

#include "WindowKitX11/X11WindowService.h"

namespace qv::snap {

void X11FrameMoves::move(const QRectF& frame, const windowkit::WindowHandle& window, Taken taken)
{
    m_service.requestFrame(frame, window, std::move(taken));
}

}  // namespace qv::snap
