#include <array>

#include <gtest/gtest.h>

#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/WindowInfo.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

RegisteredWindow window(quint32 id, qint32 pid, const QRectF& frame, const QString& title = {})
{
    RegisteredWindow w;
    w.handle = WindowHandle(id, pid, id);
    w.title = title;
    w.frame = frame;
    return w;
}

TEST(RegisteredWindowTest, ConvertsToAndFromADescription)
{
    const WindowInfo info{.handle = WindowHandle(3, 10, 1),
                          .title = QStringLiteral("T"),
                          .appName = QStringLiteral("App"),
                          .bundleID = std::nullopt,
                          .frame = QRectF(1, 2, 3, 4),
                          .isResizable = true,
                          .minSize = QSizeF(10, 10),
                          .isMinimized = true,
                          .isOnCurrentSpace = true,
                          .subrole = QStringLiteral("AXDialog")};
    const RegisteredWindow entry = RegisteredWindow::fromInfo(info);
    EXPECT_EQ(entry.appBundleID, QString());
    EXPECT_FALSE(entry.isHiddenApp);
    WindowInfo back = info;
    back.minSize.reset();  // not kept
    EXPECT_EQ(entry.info(), back);
}

TEST(RegisteredWindowTest, StandardSubroleRule)
{
    struct Case {
        const char* name;
        std::optional<QString> subrole;
        qint64 token;
        bool expected;
    };
    const std::array cases{
        Case{"list-only window without subrole", std::nullopt, WindowHandle::noAXElement, true},
        Case{"element without subrole", std::nullopt, 4, false},
        Case{"standard", QStringLiteral("AXStandardWindow"), 4, true},
        Case{"dialog", QStringLiteral("AXDialog"), WindowHandle::noAXElement, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisteredWindow w = window(1, 10, QRectF(0, 0, 10, 10));
        w.handle.axToken = c.token;
        w.subrole = c.subrole;
        EXPECT_EQ(w.hasStandardWindowSubrole(), c.expected);
    }
}

TEST(RegisteredWindowTest, BandRule)
{
    const RegisteredWindow tall = window(1, 10, QRectF(100, 100, 800, 600), QStringLiteral("Doc"));
    struct Case {
        const char* name;
        RegisteredWindow band;
        RegisteredWindow base;
        bool expected;
    };
    RegisteredWindow minimisedBand = window(2, 10, QRectF(100, 100, 800, 30));
    minimisedBand.isMinimized = true;
    const std::array cases{
        Case{"30-point band over the top of a 600-point window", window(2, 10, QRectF(101, 100, 798, 30)), tall, true},
        Case{"band sharing the title", window(2, 10, QRectF(100, 100, 800, 30), QStringLiteral("Doc")), tall, true},
        Case{"band with its own title", window(2, 10, QRectF(100, 100, 800, 30), QStringLiteral("Bar")), tall, false},
        Case{"blank title counts as none", window(2, 10, QRectF(100, 100, 800, 30), QStringLiteral(" \n")), tall, true},
        Case{"base only 50 high", window(2, 10, QRectF(100, 100, 800, 30)), window(1, 10, QRectF(100, 100, 800, 50)),
             false},
        Case{"base exactly twice as high", window(2, 10, QRectF(100, 100, 800, 30)),
             window(1, 10, QRectF(100, 100, 800, 60)), true},
        Case{"another process", window(2, 11, QRectF(100, 100, 800, 30)), tall, false},
        Case{"itself", tall, tall, false},
        Case{"minimised", minimisedBand, tall, false},
        Case{"left edge 2.5 off", window(2, 10, QRectF(102.5, 100, 797.5, 30)), tall, false},
        Case{"right edge 2 off", window(2, 10, QRectF(100, 100, 802, 30)), tall, true},
        Case{"bottom at the base's top plus 2", window(2, 10, QRectF(100, 72, 800, 30)), tall, false},
        Case{"just inside the top", window(2, 10, QRectF(100, 73, 800, 30)), tall, true},
        Case{"too far down", window(2, 10, QRectF(100, 131, 800, 30)), tall, false},
        Case{"zero height", window(2, 10, QRectF(100, 100, 800, 0)), tall, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.band.isAuxiliaryBand(c.base), c.expected);
    }
}

TEST(RegisteredWindowTest, FilterDropsBandsAndKeepsOrder)
{
    const RegisteredWindow band = window(2, 10, QRectF(100, 100, 800, 30));
    const RegisteredWindow tall = window(1, 10, QRectF(100, 100, 800, 600));
    const RegisteredWindow foreign = window(3, 11, QRectF(100, 100, 800, 30));
    const RegisteredWindow small = window(4, 10, QRectF(500, 500, 100, 50));
    const QList<RegisteredWindow> kept = RegisteredWindow::withoutAuxiliaryBands({band, foreign, tall, small});
    EXPECT_EQ(kept, (QList<RegisteredWindow>{foreign, tall, small}));
}

}  // namespace
}  // namespace qv::windowkit
