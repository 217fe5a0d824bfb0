#include <gtest/gtest.h>

#include <QFontDatabase>

#include "NotesCoreFonts/MonospacedFonts.h"

using namespace qv::notes;

// The font database of the platform: stable, sorted, with the current name, and fixed-pitch families only
// when there are any.
TEST(InstalledFontsTest, ListsFixedPitchFamiliesWithTheCurrentOne)
{
    const QStringList first = MonospacedFonts::installed(QStringLiteral("Not Installed Font"));
    EXPECT_EQ(MonospacedFonts::installed(QStringLiteral("Not Installed Font")), first);
    EXPECT_TRUE(first.contains(QStringLiteral("Not Installed Font")));
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));

    QStringList fixed;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family))
            fixed.append(family);
    }
    for (const QString& name : first) {
        if (name != u"Not Installed Font") {
            EXPECT_TRUE(fixed.isEmpty() || fixed.contains(name)) << name.toStdString();
        }
    }
    if (!fixed.isEmpty()) {
        const QStringList again = MonospacedFonts::installed(fixed.first());
        EXPECT_EQ(again.count(fixed.first()), 1);
        EXPECT_EQ(again.size(), first.size() - 1);
    }
}
