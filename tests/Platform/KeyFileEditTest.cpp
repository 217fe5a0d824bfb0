#include <gtest/gtest.h>

#include "Platform/ApplicationLibrary.h"
#include "Platform/DesktopEntry.h"
#include "Platform/KeyFileEdit.h"

namespace qv::platform {

namespace {

struct KeyFileEditCase {
    const char* what;
    QByteArray before;
    std::optional<QString> value;
    QByteArray after;
};

}  // namespace

// One key of one group changes; every other byte of the file stays where it was.
TEST(KeyFileEditTest, SetsOrRemovesOneKeyAndKeepsEveryOtherLine)
{
    const KeyFileEditCase cases[] = {
        {"an empty file gets the group", "", u"v"_qs, "[G]\nk=v\n"},
        {"replaced in place", "# top\n[G]\na=1\nk=old\nb=2\n", u"v"_qs, "# top\n[G]\na=1\nk=v\nb=2\n"},
        {"spaces around the key are the reader's", "[G]\n  k = old\n", u"v"_qs, "[G]\nk=v\n"},
        {"added after the group's last line, before blank lines and the next group", "[G]\na=1\n# note\n\n[H]\nk=h\n",
         u"v"_qs, "[G]\na=1\n# note\nk=v\n\n[H]\nk=h\n"},
        {"the other group's key is not touched", "[H]\nk=h\n", u"v"_qs, "[H]\nk=h\n[G]\nk=v\n"},
        {"a later duplicate goes, so it cannot win", "[G]\nk=1\n[H]\nx=1\n[G]\nk=2\n", u"v"_qs,
         "[G]\nk=v\n[H]\nx=1\n[G]\n"},
        {"removed, comments kept", "[G]\n# c\nk=1\nb=2\n", std::nullopt, "[G]\n# c\nb=2\n"},
        {"no final line break is kept as it was", "[G]\nk=1\nb=2", u"v"_qs, "[G]\nk=v\nb=2"},
        {"CRLF lines keep their CR", "[G]\r\na=1\r\n", u"v"_qs, "[G]\r\na=1\r\nk=v\n"},
        {"a key that only starts alike is another key", "[G]\nkey=1\n", u"v"_qs, "[G]\nkey=1\nk=v\n"},
    };
    for (const KeyFileEditCase& c : cases)
        EXPECT_EQ(KeyFileEdit::setValue(c.before, u"G"_qs, u"k"_qs, c.value), c.after) << c.what;
}

TEST(KeyFileEditTest, EmptinessAndEscapes)
{
    EXPECT_TRUE(KeyFileEdit::isEmpty(""));
    EXPECT_TRUE(KeyFileEdit::isEmpty("[Desktop Entry]\n\n"));
    EXPECT_FALSE(KeyFileEdit::isEmpty("[Desktop Entry]\n# mine\n"));
    EXPECT_FALSE(KeyFileEdit::isEmpty("[Desktop Entry]\nName=x\n"));
    const QString odd = u" /data/a\\b\nc\t "_qs;
    const QByteArray file = KeyFileEdit::setValue({}, u"Desktop Entry"_qs, u"Icon"_qs, KeyFileEdit::escape(odd));
    EXPECT_EQ(DesktopEntry::parse(file).value(u"Icon"_qs), odd) << "the reader gets the text back whole";
}

// The one rewrite of "Default Applications": the reader sees the new default, the rest of the list is kept.
TEST(KeyFileEditTest, DefaultApplicationRewriteKeepsTheRestOfTheList)
{
    const QByteArray list = "# mine\n[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n"
                            "image/png=viewer.desktop;\ntext/plain=old.desktop;\n[Removed Associations]\n"
                            "text/html=b.desktop;\n";
    const auto changed = ApplicationLibrary::withDefaultApplication(list, u"text/plain"_qs, u"editor"_qs);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, QByteArray("# mine\n[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n"
                                   "image/png=viewer.desktop;\ntext/plain=editor.desktop;\n[Removed Associations]\n"
                                   "text/html=b.desktop;\n"));
    EXPECT_EQ(DesktopEntry::parse(*changed).listValue(u"text/plain"_qs, u"Added Associations"_qs),
              QStringList{u"a.desktop"_qs});

    // Texts that would break the file are refused rather than written.
    EXPECT_FALSE(ApplicationLibrary::withDefaultApplication(list, u"text/plain\n[x]"_qs, u"e"_qs));
    EXPECT_FALSE(ApplicationLibrary::withDefaultApplication(list, u"text"_qs, u"e"_qs));
    EXPECT_FALSE(ApplicationLibrary::withDefaultApplication(list, u"text/plain"_qs, u"e;f"_qs));
    EXPECT_FALSE(ApplicationLibrary::withDefaultApplication(list, u"text/plain"_qs, u"e\nx=y"_qs));
    EXPECT_FALSE(ApplicationLibrary::withDefaultApplication(list, u"text/plain"_qs, u""_qs));
    EXPECT_EQ(ApplicationLibrary::withDefaultApplication({}, u"text/plain"_qs, u"e.desktop"_qs),
              QByteArray("[Default Applications]\ntext/plain=e.desktop;\n"));
}

}  // namespace qv::platform
