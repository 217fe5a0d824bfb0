#pragma once

#include <ostream>

#include <QRectF>
#include <QString>

#include "DockPreview/HoverOutput.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "WindowKit/DockReader.h"

namespace qv::dockpreview::test {

inline windowkit::DockIcon icon(const QString& name, QRectF frame,
                                windowkit::DockIconKind kind = windowkit::DockIconKind::application,
                                bool running = true)
{
    windowkit::DockIcon i;
    i.frame = frame;
    i.appName = name;
    if (kind == windowkit::DockIconKind::application)
        i.bundleID = QStringLiteral("org.example.") + name;
    i.isRunning = running;
    i.kind = kind;
    return i;
}

}  // namespace qv::dockpreview::test

namespace qv::windowkit {
inline void PrintTo(const DockIcon& icon, std::ostream* os)
{
    *os << json::toBytes(icon.toJson()).toStdString();
}
}  // namespace qv::windowkit

namespace qv::dockpreview::hoveroutput {
inline void PrintTo(const Open& o, std::ostream* os)
{
    *os << "open " << json::toBytes(o.icon.toJson()).toStdString();
}
inline void PrintTo(const SwitchTo& o, std::ostream* os)
{
    *os << "switchTo " << json::toBytes(o.icon.toJson()).toStdString();
}
inline void PrintTo(const None&, std::ostream* os)
{
    *os << "none";
}
inline void PrintTo(const Close&, std::ostream* os)
{
    *os << "close";
}
}  // namespace qv::dockpreview::hoveroutput
