#include <gtest/gtest.h>

#include "Snap/SnapAssistGrid.h"
#include "SnapPrinters.h"

using namespace qv::snap;

namespace {

TEST(SnapAssist, FittingCandidates)
{
    struct Case {
        const char* name;
        qsizetype count;
        QSizeF available;
        qsizetype fitting;
    };
    // Cells of 100 × 80 with 10 between them: three to a row in 330 points.
    const Case cases[] = {
        {"all five in two rows", 5, {330, 170}, 5},
        {"one row: five and four are too high, three fit", 5, {330, 80}, 3},
        {"two fit beside each other", 2, {210, 80}, 2},
        {"not even two fit", 4, {100, 80}, 1},
        {"one is never measured", 1, {1, 1}, 1},
        {"none", 0, {330, 170}, 0},
        {"a negative count", -3, {330, 170}, 0},
        {"one point short of the second row", 6, {330, 169}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnapAssist::fittingCandidates(c.count, {100, 80}, 10, c.available), c.fitting);
    }
}

TEST(SnapAssist, CandidatesAreEligibleWindowsInOrderUpToTheLimit)
{
    using qv::windowkit::WindowHandle;
    using qv::windowkit::WindowInfo;
    const auto window = [](quint32 id, bool onSpace = true, bool minimized = false, qint64 token = 1) {
        WindowInfo info;
        info.handle = WindowHandle(id, 500, token);
        info.isOnCurrentSpace = onSpace;
        info.isMinimized = minimized;
        return info;
    };
    const QList<WindowInfo> all{window(1),
                                window(2, false),
                                window(3, true, true),
                                window(4, true, false, WindowHandle::noAXElement),
                                window(5),
                                window(6),
                                window(7),
                                window(8)};
    const QSet<WindowHandle> excluding{window(5).handle};
    QList<quint32> asked;
    const auto fullScreen = [&asked](const WindowHandle& handle) {
        asked.append(*handle.id);
        return *handle.id == 6;
    };
    struct Case {
        const char* name;
        qsizetype limit;
        QList<quint32> taken;
        QList<quint32> askedFullScreen;
    };
    const Case cases[] = {
        {"every eligible window", 12, {1, 7, 8}, {1, 6, 7, 8}},
        {"stops at the limit", 2, {1, 7}, {1, 6, 7}},
        {"a limit of none", 0, {}, {}},
        {"a negative limit", -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        QList<quint32> taken;
        for (const WindowInfo& w : SnapAssist::candidates(all, excluding, c.limit, fullScreen))
            taken.append(*w.handle.id);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(asked, c.askedFullScreen) << "asked last, only of windows that passed the rest";
    }
}

TEST(SnapAssist, NextEmptyZoneComparesZonesExactly)
{
    const Layout thirds = [] {
        for (const Layout& layout : Layout::factoryCatalog())
            if (layout.id == QLatin1String("thirds"))
                return layout;
        return Layout{};
    }();
    const Zone first = thirds.zones[0], second = thirds.zones[1], third = thirds.zones[2];
    const Zone almostSecond{second.x + 1e-9, second.y, second.width, second.height};
    struct Case {
        const char* name;
        QList<Zone> filled;
        std::optional<Zone> next;
    };
    const Case cases[] = {
        {"nothing filled", {}, first},
        {"the first filled", {first}, second},
        {"a zone off by a billionth fills nothing", {first, almostSecond}, second},
        {"the last left", {second, first}, third},
        {"all filled", {third, first, second}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnapAssist::nextEmptyZone(thirds, c.filled), c.next);
    }
    EXPECT_EQ(SnapAssist::nextEmptyZone(Layout{}, {}), std::nullopt) << "a layout without zones";
}

TEST(SnapAssist, EveryInputButAPickEndsTheOffer)
{
    EXPECT_FALSE(SnapAssist::dismissal(AssistInput::pick(3)));
    for (const AssistInput& input :
         {AssistInput::escape(), AssistInput::clickOutside(), AssistInput::anotherDragStarted()})
        EXPECT_TRUE(SnapAssist::dismissal(input));
    EXPECT_EQ(AssistInput::pick(2), AssistInput::pick(2));
    EXPECT_FALSE(AssistInput::pick(2) == AssistInput::pick(1));
    EXPECT_FALSE(AssistInput::escape() == AssistInput::clickOutside());
}

}  // namespace
