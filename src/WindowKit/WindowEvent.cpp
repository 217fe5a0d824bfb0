#include "WindowKit/WindowEvent.h"

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::windowkit {

QString WindowEvent::name() const
{
    return std::visit(qv::overloaded{
                          [](const Created&) { return QStringLiteral("created"); },
                          [](const Destroyed&) { return QStringLiteral("destroyed"); },
                          [](const Minimized&) { return QStringLiteral("minimized"); },
                          [](const Deminimized&) { return QStringLiteral("deminimized"); },
                          [](const Moved&) { return QStringLiteral("moved"); },
                          [](const Resized&) { return QStringLiteral("resized"); },
                          [](const TitleChanged&) { return QStringLiteral("titleChanged"); },
                          [](const Focused&) { return QStringLiteral("focused"); },
                          [](const AppLaunched&) { return QStringLiteral("appLaunched"); },
                          [](const AppTerminated&) { return QStringLiteral("appTerminated"); },
                          [](const AppHidden&) { return QStringLiteral("appHidden"); },
                          [](const AppUnhidden&) { return QStringLiteral("appUnhidden"); },
                          [](const SpaceChanged&) { return QStringLiteral("spaceChanged"); },
                          [](const ScreensChanged&) { return QStringLiteral("screensChanged"); },
                      },
                      variant());
}

}  // namespace qv::windowkit
