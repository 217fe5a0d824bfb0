#include "WindowKitPrinters.h"

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QRectF& rect, std::ostream* os)
{
    *os << '(' << rect.x() << ", " << rect.y() << ' ' << rect.width() << 'x' << rect.height() << ')';
}

namespace qv::windowkit {

void PrintTo(const WindowHandle& handle, std::ostream* os)
{
    *os << "handle(id=";
    if (handle.id)
        *os << *handle.id;
    else
        *os << "nil";
    *os << " pid=" << handle.ownerPID << " tok=" << handle.axToken << ')';
}

void PrintTo(const WindowInfo& info, std::ostream* os)
{
    PrintTo(info.handle, os);
    *os << " \"" << info.title.toStdString() << "\" ";
    ::PrintTo(info.frame, os);
    *os << (info.isMinimized ? " min" : "") << (info.isOnCurrentSpace ? " here" : " elsewhere");
}

void PrintTo(const RegisteredWindow& window, std::ostream* os)
{
    PrintTo(window.handle, os);
    *os << " \"" << window.title.toStdString() << "\" " << window.appBundleID.toStdString() << ' ';
    ::PrintTo(window.frame, os);
    *os << (window.isMinimized ? " min" : "") << (window.isOnCurrentSpace ? " here" : " elsewhere")
        << (window.isHiddenApp ? " hidden" : "");
}

void PrintTo(const WindowMatching::WindowMatch& match, std::ostream* os)
{
    *os << "{ax=";
    if (match.axIndex)
        *os << *match.axIndex;
    else
        *os << "nil";
    *os << " cg=";
    if (match.cgID)
        *os << *match.cgID;
    else
        *os << "nil";
    *os << '}';
}

void PrintTo(const WindowEvent& event, std::ostream* os)
{
    *os << event.name().toStdString();
}

void PrintTo(SpaceMembership membership, std::ostream* os)
{
    switch (membership) {
    case SpaceMembership::none:
        *os << "none";
        return;
    case SpaceMembership::current:
        *os << "current";
        return;
    case SpaceMembership::other:
        *os << "other";
        return;
    }
}

void PrintTo(WindowActionPlan::Step step, std::ostream* os)
{
    using enum WindowActionPlan::Step;
    switch (step) {
    case exitFullScreen:
        *os << "exitFullScreen";
        return;
    case awaitFullScreenExit:
        *os << "awaitFullScreenExit";
        return;
    case settle:
        *os << "settle";
        return;
    case deminimize:
        *os << "deminimize";
        return;
    case awaitDeminimize:
        *os << "awaitDeminimize";
        return;
    case raise:
        *os << "raise";
        return;
    case enterFullScreen:
        *os << "enterFullScreen";
        return;
    case fillUsableArea:
        *os << "fillUsableArea";
        return;
    case close:
        *os << "close";
        return;
    case minimize:
        *os << "minimize";
        return;
    }
}

}  // namespace qv::windowkit
