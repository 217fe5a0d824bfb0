#include <gtest/gtest.h>

#include <QFontDatabase>

#include "NotesCoreFonts/MonospacedFonts.h"

using namespace qv::notes;

// The font database of the platform: stable, sorted, with the current name, and fixed-pitch families only.
// The test session installs the DejaVu families, a fixed-pitch one and proportional ones beside it.
TEST(InstalledFontsTest, ListsFixedPitchFamiliesWithTheCurrentOne)
{
    const QString mono = QStringLiteral("DejaVu Sans Mono");
    const QString proportional = QStringLiteral("DejaVu Sans");
    const QStringList families = QFontDatabase::families();
    ASSERT_TRUE(families.contains(mono) && families.contains(proportional))
        << "the DejaVu fonts (fonts-dejavu-core) are a test dependency";

    const QString absent = QStringLiteral("Not Installed Font");
    const QStringList first = MonospacedFonts::installed(absent);
    EXPECT_EQ(MonospacedFonts::installed(absent), first);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_EQ(first.count(absent), 1);
    EXPECT_TRUE(first.contains(mono));
    EXPECT_FALSE(first.contains(proportional));

    // An installed current font is listed once, not added again.
    const QStringList again = MonospacedFonts::installed(mono);
    EXPECT_EQ(again.count(mono), 1);
    EXPECT_FALSE(again.contains(absent));
    EXPECT_EQ(again.size(), first.size() - 1);
}
