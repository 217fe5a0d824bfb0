#include <gtest/gtest.h>

#include "NotesCore/MonospacedFonts.h"

using namespace qv::notes;

TEST(MonospacedFontsTest, Listing)
{
    const QStringList fixed{"Menlo", "DejaVu Sans Mono", "courier", "Menlo"};
    const QStringList all{"Arial", "Menlo", "DejaVu Sans Mono", "courier", "Times"};
    EXPECT_EQ(MonospacedFonts::listing(fixed, all, "Menlo"), (QStringList{"DejaVu Sans Mono", "Menlo", "courier"}));
    EXPECT_EQ(MonospacedFonts::listing(fixed, all, "Times"),
              (QStringList{"DejaVu Sans Mono", "Menlo", "Times", "courier"}));
    EXPECT_EQ(MonospacedFonts::listing(fixed, all, "No Such Font"),
              (QStringList{"DejaVu Sans Mono", "Menlo", "No Such Font", "courier"}));
    EXPECT_EQ(MonospacedFonts::listing({}, all, "SF Mono"),
              (QStringList{"Arial", "DejaVu Sans Mono", "Menlo", "SF Mono", "Times", "courier"}));
    EXPECT_EQ(MonospacedFonts::listing({}, {}, ""), QStringList{""});
    // Code point order: a name beyond the BMP sorts after one in the private use area.
    EXPECT_EQ(MonospacedFonts::listing({"\U0001F600 Emoji", "\uE000 Private"}, {}, "a"),
              (QStringList{"a", "\uE000 Private", "\U0001F600 Emoji"}));
}
