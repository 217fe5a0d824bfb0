#include <gtest/gtest.h>

#include "NotesCore/MonospacedFonts.h"

using namespace qv::notes;

TEST(MonospacedFontsTest, Listing)
{
    // Invented families, so that nothing here depends on the fonts of a machine.
    const QStringList fixed{"Quillmono", "Bramble Mono", "tessel", "Quillmono"};
    const QStringList all{"Ardent Sans", "Quillmono", "Bramble Mono", "tessel", "Tollan Serif"};
    EXPECT_EQ(MonospacedFonts::listing(fixed, all, "Quillmono"), (QStringList{"Bramble Mono", "Quillmono", "tessel"}));
    EXPECT_EQ(MonospacedFonts::listing(fixed, all, "Tollan Serif"),
              (QStringList{"Bramble Mono", "Quillmono", "Tollan Serif", "tessel"}));
    EXPECT_EQ(MonospacedFonts::listing(fixed, all, "No Such Font"),
              (QStringList{"Bramble Mono", "No Such Font", "Quillmono", "tessel"}));
    EXPECT_EQ(MonospacedFonts::listing({}, all, "Harrow Mono"),
              (QStringList{"Ardent Sans", "Bramble Mono", "Harrow Mono", "Quillmono", "Tollan Serif", "tessel"}));
    EXPECT_EQ(MonospacedFonts::listing({}, {}, ""), QStringList{""});
    // Code point order: a name beyond the BMP sorts after one in the private use area.
    EXPECT_EQ(MonospacedFonts::listing({"\U0001F600 Emoji", "\uE000 Private"}, {}, "a"),
              (QStringList{"a", "\uE000 Private", "\U0001F600 Emoji"}));
}
