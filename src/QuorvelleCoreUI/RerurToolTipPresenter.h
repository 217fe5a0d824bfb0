#pragma once

#include <chrono>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "QuorvelleCoreUI/ToolTipGeometry.h"

class QLabel;
class QWidget;

namespace qv {

class RerurToolTipController;

/// Owns the one tooltip panel of the process, decides whether a tooltip may show, places it and hides it.
class RerurToolTipPresenter final : public QObject {
    Q_OBJECT

public:
    struct Timings {
        std::chrono::milliseconds delay = ToolTipGeometry::delay;
        std::chrono::milliseconds autopop = ToolTipGeometry::autopopDelay;
        std::chrono::milliseconds heartbeat = ToolTipGeometry::heartbeat;
    };

    static RerurToolTipPresenter& shared();

    /// Tests shorten the waits.
    void setTimings(const Timings& timings) { m_timings = timings; }
    const Timings& timings() const { return m_timings; }

    /// Shows the controller's tooltip when its widget is visible under the pointer and nothing forbids
    /// it; otherwise does nothing.
    void show(RerurToolTipController* controller);
    void hide(RerurToolTipController* controller);
    void hide();
    /// Re-lays out and re-places a visible tooltip of this controller.
    void textChanged(RerurToolTipController* controller);

    RerurToolTipController* current() const { return m_current; }
    /// The panel, once made (null before the first tooltip).
    QWidget* panel() const { return m_panel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RerurToolTipPresenter();
    void ensurePanel();
    void layOut(const QString& text);
    void place();
    void installWatchers();
    void removeWatchers();
    void onHeartbeat();
    static bool pointerIsOver(QWidget* view);

    Timings m_timings;
    QPointer<RerurToolTipController> m_current;
    QPointer<QWidget> m_panel;
    QLabel* m_label = nullptr;
    QTimer m_heartbeat;
    QTimer m_autopop;
    bool m_watching = false;
};

}  // namespace qv
