#include <array>

#include <QSet>

#include <gtest/gtest.h>

#include "WindowKit/WindowHandle.h"
#include "WindowKit/WindowInfo.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

TEST(WindowHandleTest, ComparesAndHashesAllThreeFields)
{
    struct Case {
        const char* name;
        WindowHandle a;
        WindowHandle b;
        bool equal;
    };
    const std::array cases{
        Case{"two-field form means no element", WindowHandle(7, 100), WindowHandle(7, 100, -1), true},
        Case{"token 0 is an element", WindowHandle(7, 100), WindowHandle(7, 100, 0), false},
        Case{"absent number is not number 0", WindowHandle(std::nullopt, 100, 3), WindowHandle(0, 100, 3), false},
        Case{"both numbers absent", WindowHandle(std::nullopt, 100, 3), WindowHandle(std::nullopt, 100, 3), true},
        Case{"owner differs", WindowHandle(7, 100, 3), WindowHandle(7, 101, 3), false},
        Case{"number differs", WindowHandle(7, 100, 3), WindowHandle(8, 100, 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        QSet<WindowHandle> set{c.a, c.b};
        EXPECT_EQ(set.size(), c.equal ? 1 : 2);
        if (c.equal) {
            EXPECT_EQ(qHash(c.a, 17), qHash(c.b, 17));
        }
    }
}

WindowInfo sampleInfo()
{
    return {.handle = WindowHandle(7, 100, 2),
            .title = QStringLiteral("Relatório"),
            .appName = QStringLiteral("Editor"),
            .bundleID = QStringLiteral("org.example.editor"),
            .frame = QRectF(10, 20, 300, 200),
            .isResizable = true,
            .minSize = QSizeF(100, 50),
            .isMinimized = false,
            .isOnCurrentSpace = true,
            .subrole = QStringLiteral("AXStandardWindow")};
}

TEST(WindowInfoTest, EveryFieldTakesPartInEquality)
{
    struct Case {
        const char* name;
        void (*change)(WindowInfo&);
    };
    const std::array cases{
        Case{"handle", [](WindowInfo& i) { i.handle.axToken = 3; }},
        Case{"title", [](WindowInfo& i) { i.title = QStringLiteral("Outro"); }},
        Case{"appName", [](WindowInfo& i) { i.appName.clear(); }},
        Case{"bundleID", [](WindowInfo& i) { i.bundleID.reset(); }},
        Case{"frame by a hair", [](WindowInfo& i) { i.frame.setX(10.000000000001); }},
        Case{"isResizable", [](WindowInfo& i) { i.isResizable = false; }},
        Case{"minSize", [](WindowInfo& i) { i.minSize.reset(); }},
        Case{"isMinimized", [](WindowInfo& i) { i.isMinimized = true; }},
        Case{"isOnCurrentSpace", [](WindowInfo& i) { i.isOnCurrentSpace = false; }},
        Case{"subrole", [](WindowInfo& i) { i.subrole = QStringLiteral("AXDialog"); }},
    };
    EXPECT_EQ(sampleInfo(), sampleInfo());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowInfo changed = sampleInfo();
        c.change(changed);
        EXPECT_NE(changed, sampleInfo());
    }
}

TEST(WindowInfoTest, DiagnosticFieldsNameSubroleAndListOnlyOrigin)
{
    WindowInfo listOnly = sampleInfo();
    listOnly.subrole.reset();
    listOnly.handle.axToken = WindowHandle::noAXElement;
    EXPECT_EQ(listOnly.diagnosticFields(), QStringLiteral("sub=nil\tcg=sim"));
    EXPECT_EQ(sampleInfo().diagnosticFields(), QStringLiteral("sub=AXStandardWindow\tcg=não"));
}

}  // namespace
}  // namespace qv::windowkit
