#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace qv::windowkit {

/// One window group as its provider describes it to outsiders.
struct WindowGroupSnapshot {
    /// Identifier within its provider.
    int id = 0;
    /// The layout whose zones the group fills.
    QString layoutID;
    /// Member window numbers in member order; members without a number are left out.
    QList<quint32> windowIDs;
    /// The screen area the group was formed on.
    QRectF screen;

    /// All four fields; window numbers in order, the screen exactly.
    friend bool operator==(const WindowGroupSnapshot& a, const WindowGroupSnapshot& b);
};

}  // namespace qv::windowkit
