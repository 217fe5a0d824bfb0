#pragma once

#include <functional>

#include <QList>
#include <QRectF>

#include "Snap/AssistInput.h"
#include "WindowKit/WindowHandle.h"
#include "WindowKit/WindowInfo.h"

namespace qv::snap {

/// The snap-assist panel as the snapping module drives it: the empty zones of a layout (top-left global frames)
/// with other windows' thumbnails to put there. Its reports go to handlers its one owner sets, as the strip's do, so
/// that a widget implements it beside its own QObject base. Main thread.
class AssistPresenting {
public:
    using PickHandler = std::function<void(qsizetype zone, const windowkit::WindowHandle& window)>;
    using DismissHandler = std::function<void(const AssistInput& input)>;

    AssistPresenting() = default;
    virtual ~AssistPresenting() = default;
    AssistPresenting(const AssistPresenting&) = delete;
    AssistPresenting& operator=(const AssistPresenting&) = delete;

    /// One frame per offered zone, in order, and the candidates for them.
    virtual void showAssist(const QList<QRectF>& zones, const QList<windowkit::WindowInfo>& candidates) = 0;
    virtual void hideAssist() = 0;

    void setPickHandler(PickHandler handler) { m_onPick = std::move(handler); }
    void setDismissHandler(DismissHandler handler) { m_onDismiss = std::move(handler); }

protected:
    /// For the implementation: a candidate was picked for the offered zone `zone`.
    void reportPick(qsizetype zone, const windowkit::WindowHandle& window) const
    {
        if (m_onPick)
            m_onPick(zone, window);
    }
    void reportDismiss(const AssistInput& input) const
    {
        if (m_onDismiss)
            m_onDismiss(input);
    }

private:
    PickHandler m_onPick;
    DismissHandler m_onDismiss;
};

}  // namespace qv::snap
