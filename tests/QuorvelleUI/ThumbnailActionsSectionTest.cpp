#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleUI/ThumbnailActionsSection.h"

namespace qv::ui {
namespace {

using A = ThumbnailAction;

QCheckBox* toggle(const ThumbnailActionsSection& section, const char* action)
{
    return section.findChild<QCheckBox*>(QStringLiteral("thumbnailActionsSection.") + QString::fromLatin1(action));
}

QComboBox* picker(const ThumbnailActionsSection& section)
{
    return section.findChild<QComboBox*>(QStringLiteral("thumbnailActionsSection.greenMode"));
}

TEST(ThumbnailActionsSectionTest, ShowsTheOwnersValuesWithCloseLockedOn)
{
    struct Case {
        const char* what;
        ThumbnailActionSet enabled;
        bool maximize;
        bool minimize;
        bool terminate;
        bool pickerEnabled;
    };
    for (const Case& c : {Case{"nothing enabled", {}, false, false, false, false},
                          Case{"maximize", {A::maximize}, true, false, false, true},
                          Case{"all but maximize", {A::minimize, A::close, A::terminate}, false, true, true, false}}) {
        SCOPED_TRACE(c.what);
        ThumbnailActionsSection section(c.enabled, GreenButtonMode::fillScreen);
        EXPECT_TRUE(toggle(section, "close")->isChecked());
        EXPECT_FALSE(toggle(section, "close")->isEnabled());
        EXPECT_EQ(toggle(section, "maximize")->isChecked(), c.maximize);
        EXPECT_EQ(toggle(section, "minimize")->isChecked(), c.minimize);
        EXPECT_EQ(toggle(section, "terminate")->isChecked(), c.terminate);
        EXPECT_TRUE(toggle(section, "minimize")->isEnabled());
        EXPECT_EQ(picker(section)->isEnabled(), c.pickerEnabled);
        EXPECT_EQ(picker(section)->currentData().toInt(), int(GreenButtonMode::fillScreen));
    }
}

TEST(ThumbnailActionsSectionTest, UserEditsGoOutAndTheOwnerDecidesWhatShows)
{
    // The offscreen platform says it cannot pass on size hints.
    test::LogCapture platformNotes;
    ThumbnailActionsSection section({A::maximize}, GreenButtonMode::newSpace);
    section.show();
    QSignalSpy toggled(&section, &ThumbnailActionsSection::actionToggled);
    QSignalSpy picked(&section, &ThumbnailActionsSection::greenModeChosen);

    // Setting values is the owner's doing: nothing goes out.
    section.setValues({A::maximize, A::terminate}, GreenButtonMode::fillScreen);
    section.setValues({A::maximize}, GreenButtonMode::newSpace);
    EXPECT_EQ(toggled.count(), 0);
    EXPECT_EQ(picked.count(), 0);

    QCheckBox* minimize = toggle(section, "minimize");
    // On the box itself.
    QTest::mouseClick(minimize, Qt::LeftButton, {}, QPoint(6, minimize->height() / 2));
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled[0][0].value<ThumbnailAction>(), A::minimize);
    EXPECT_EQ(toggled[0][1].toBool(), true);
    EXPECT_FALSE(minimize->isChecked());
    section.setValues({A::maximize, A::minimize}, GreenButtonMode::newSpace);
    EXPECT_TRUE(minimize->isChecked());

    QComboBox* modes = picker(section);
    ASSERT_EQ(modes->findData(int(GreenButtonMode::fillScreen)), modes->currentIndex() + 1);
    QTest::keyClick(modes, Qt::Key_Down);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].value<GreenButtonMode>(), GreenButtonMode::fillScreen);
    EXPECT_EQ(modes->currentData().toInt(), int(GreenButtonMode::newSpace));
}

}  // namespace
}  // namespace qv::ui
