#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include "QuorvelleCore/Foundation/Time.h"

class QWidget;

namespace qv::ui {

/// Tells which of the global input listener's presses fell on a window of this process, or of one panel and its
/// menus. The listener reads every press, also those Qt delivers to the process's own panels, and the two copies of one press reach the main thread
/// in either order: by the time the listener's copy is judged, the press Qt delivered may already have moved or hidden
/// the panel it hit (a pick, a zone click), so the panel's place then says nothing about the press. Main thread only.
class OwnPresses final : public QObject {
    Q_OBJECT
public:
    /// The process's judge, made at first use and owned by the application; made before the first press it judges.
    static OwnPresses& shared();

    explicit OwnPresses(QObject* parent = nullptr);

    /// Whether the listener's press at `position`, read from the server at `readAt`, fell on a window of this
    /// process: a shown window that takes input stands under it now, or Qt delivered a press at that point to one of
    /// this process's windows about when the listener read it. With `within`, only that window and the windows it
    /// parents (its popup menus) count.
    bool isOwn(QPointF position, SteadyClock::time_point readAt, const QWidget* within = nullptr) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Press {
        QPointF position;
        SteadyClock::time_point at;
        // The window it reached and those that parent it: a menu may be gone by the time the press is judged.
        QList<QPointer<const QWidget>> windows;
    };
    std::optional<Press> m_last;
};

}  // namespace qv::ui
