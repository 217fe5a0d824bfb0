#pragma once

#include <QEvent>
#include <QObject>

namespace qv::test {

/// Counts the paint events of the widgets it filters.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace qv::test
