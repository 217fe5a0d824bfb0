#include "QuorvelleUI/TerminateGesture.h"

namespace qv::ui {

TerminateGesture::Decision TerminateGesture::registerPress(const windowkit::WindowHandle& handle, double time)
{
    if (m_last && m_last->handle == handle && m_last->at <= time && time - m_last->at <= forceWindow) {
        m_last.reset();
        return Decision::confirmForce;
    }
    m_last = Request{handle, time};
    return Decision::terminate;
}

}  // namespace qv::ui
