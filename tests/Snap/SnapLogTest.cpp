#include <limits>
#include <vector>

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include "Snap/SnapLog.h"

using namespace qv::snap;
using qv::windowkit::WindowHandle;

TEST(SnapLogTest, RectangleTexts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QRectF rect;
        const char* compact;
        const char* labeled;
    };
    const Case cases[] = {
        {"truncated toward zero", {10.7, 20, 300.2, 400}, "(10,20 300x400)", "x=10.7 y=20.0 w=300.2 h=400.0"},
        {"negative coordinates keep their sign",
         {-1440.5, -0.7, 1440, 900},
         "(-1440,0 1440x900)",
         "x=-1440.5 y=-0.7 w=1440.0 h=900.0"},
        // The compact form keeps the stored origin; the labeled one shows the normalised rectangle.
        {"negative width", {100, 50, -40.3, 10}, "(100,50 40x10)", "x=59.7 y=50.0 w=40.3 h=10.0"},
        {"beyond 64 bits",
         {1e20, -1e19, 0, 0},
         "(100000000000000000000,-10000000000000000000 0x0)",
         "x=100000000000000000000.0 y=-10000000000000000000.0 w=0.0 h=0.0"},
        {"largest 64-bit magnitudes",
         {-9223372036854775808.0, 9223372036854774784.0, 0, 0},
         "(-9223372036854775808,9223372036854774784 0x0)",
         "x=-9223372036854775808.0 y=9223372036854774784.0 w=0.0 h=0.0"},
        {"not finite", {nan, inf, -inf, nan}, "(nan,inf infxnan)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnapLog::describe(c.rect), QString::fromUtf8(c.compact));
        if (c.labeled) {
            EXPECT_EQ(SnapLog::describeLabeled(c.rect), QString::fromUtf8(c.labeled));
        }
    }
}

TEST(SnapLogTest, DividerAndHandleTexts)
{
    EXPECT_EQ(SnapLog::describe(Divider{Axis::vertical, 0.5, {0}, {1}}), "vertical@0.500");
    EXPECT_EQ(SnapLog::describe(Divider{Axis::horizontal, 1.0 / 3.0, {}, {}}), "horizontal@0.333");
    EXPECT_EQ(SnapLog::describe(WindowHandle(std::nullopt, 7, 42)), "tok=42");
    EXPECT_EQ(SnapLog::describe(WindowHandle(4294967295u, 7, 42)), "id=4294967295");
    EXPECT_EQ(SnapLog::describe(WindowHandle(std::nullopt, 7)), "tok=-1");
}

TEST(SnapLogTest, FrameApplications)
{
    const QRectF requested(0, 25, 720, 875);
    const WindowHandle a(17, 1), b(std::nullopt, 2, 5), c(19, 3);
    const std::vector<GroupManager::FrameApplication> applications{
        {a, requested, requested.adjusted(0, 0, 1, 0)},
        {b, requested, requested.adjusted(-1.5, 0, 0, 0)},
        {c, requested, QRectF(720, 900, -720, -875)},
    };
    EXPECT_EQ(SnapLog::describe(applications), "id=17 pedido=(0,25 720x875) aplicado=(0,25 721x875) ok | "
                                               "tok=5 pedido=(0,25 720x875) aplicado=(-1,25 721x875) DIFERE | "
                                               "id=19 pedido=(0,25 720x875) aplicado=(720,900 720x875) ok");
    EXPECT_EQ(SnapLog::describe(std::span(applications).first(0)), "");
}

TEST(SnapLogTest, MessagesAndCategory)
{
    EXPECT_STREQ(SnapLog::log().categoryName(), "app.quorvelle.snap");
    EXPECT_EQ(SnapLog::frameMismatch(123, 456, {0, 0, 10, 10}, {1.26, 0, 10, 10}),
              "encaixe divergente — pid 123 janela 456: pedido x=0.0 y=0.0 w=10.0 h=10.0 aplicado x=1.3 y=0.0 "
              "w=10.0 h=10.0");
    EXPECT_EQ(SnapLog::frameMismatch(-1, std::nullopt, {}, {}),
              "encaixe divergente — pid -1 janela ?: pedido x=0.0 y=0.0 w=0.0 h=0.0 aplicado x=0.0 y=0.0 w=0.0 h=0.0");
    EXPECT_EQ(SnapLog::overlayDismissed(3, "tela mudou %1"), "overlay descartado grupo=3 motivo=tela mudou %1");
    EXPECT_EQ(SnapLog::overlayDismissedGroupDissolved(2), "overlay descartado grupo=2 motivo=grupo dissolvido");
    EXPECT_EQ(SnapLog::nativeTilingRestoreFailed("sem esquema"), "falha ao devolver o tiling nativo: sem esquema");
}
