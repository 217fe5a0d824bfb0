#include <array>

#include <gtest/gtest.h>

#include "Platform/DesktopEntry.h"

using qv::platform::DesktopEntry;

namespace {

TEST(DesktopEntryTest, GroupsKeysAndEscapes)
{
    const auto entry = DesktopEntry::parse("# comment\n[Desktop Entry]\n Type = Application \nName=Caf\\sé\\\\x\\q\n"
                                           "Name=Later\nMimeType=text/plain;image/png;;a\\;b;\nbroken line\n"
                                           "[Desktop Action New]\nName=Novo\n[unterminated\nIcon=lost\n");
    EXPECT_EQ(entry.value(u"Type"_qs), u"Application"_qs);
    EXPECT_EQ(entry.value(u"Name"_qs), u"Later"_qs) << "a key met twice keeps its last value";
    EXPECT_EQ(DesktopEntry::unescape(u"Caf\\sé\\\\x\\q\\n\\t\\r\\"_qs), u"Caf é\\x\\q\n\t\r\\"_qs);
    EXPECT_EQ(entry.listValue(u"MimeType"_qs), (QStringList{u"text/plain"_qs, u"image/png"_qs, u"a;b"_qs}));
    EXPECT_EQ(entry.value(u"Name"_qs, u"Desktop Action New"_qs), u"Novo"_qs);
    EXPECT_TRUE(entry.hasGroup(u"Desktop Action New"_qs));
    EXPECT_FALSE(entry.value(u"Icon"_qs)) << "keys after a broken group line belong to no group";
    EXPECT_FALSE(entry.value(u"Exec"_qs));
    EXPECT_TRUE(entry.listValue(u"Exec"_qs).isEmpty());
}

TEST(DesktopEntryTest, LocalizedValuesFollowTheLocaleAsTheDesktopEntryRulesMatchIt)
{
    const auto entry = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=Editor\nName[pt]=Editor pt\n"
                                           "Name[pt_BR]=Editor BR\nName[sr@latin]=Urednik\nName[de_DE]=\n"
                                           "[Desktop Action New]\nName[fr]=Nouveau\n");
    struct Case {
        const char* locale;
        const char* name;
    };
    const std::array cases{
        Case{"pt_BR.UTF-8", "Editor BR"}, Case{"pt_PT.UTF-8", "Editor pt"},
        Case{"pt", "Editor pt"},          Case{"sr_RS.UTF-8@latin", "Urednik"},
        Case{"sr_RS", "Editor"},          Case{"de_DE.UTF-8", "Editor"},
        Case{"fr_FR", "Editor"},          Case{"", "Editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(entry.localizedValue(u"Name"_qs, QString::fromLatin1(c.locale)), QString::fromUtf8(c.name));
    }
}

TEST(DesktopEntryTest, ExecLinesSplitWithTheSpecificationsQuoting)
{
    struct Case {
        const char* exec;
        std::optional<QStringList> arguments;
    };
    const std::array cases{
        Case{"prog %F", QStringList{u"prog"_qs, u"%F"_qs}},
        Case{"  prog\t-a  \"two words\" %f ", QStringList{u"prog"_qs, u"-a"_qs, u"two words"_qs, u"%f"_qs}},
        Case{R"("/opt/my app/run" "a\"b" "\$HOME" "\`x\`" "back\\slash" "")",
             QStringList{u"/opt/my app/run"_qs, u"a\"b"_qs, u"$HOME"_qs, u"`x`"_qs, u"back\\slash"_qs, QString()}},
        Case{"prog 100%%", QStringList{u"prog"_qs, u"100%%"_qs}},
        Case{"", QStringList{}},
        Case{"prog \"open", std::nullopt},
        Case{"prog \"a\"b", std::nullopt},
        Case{"prog a\"b\"", std::nullopt},
        Case{"prog $HOME", std::nullopt},
        Case{"sh -c 'x'", std::nullopt},
        Case{"prog a;b", std::nullopt},
        Case{"prog \"\\q\"", std::nullopt},
        Case{"prog \"$x\"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(DesktopEntry::splitExec(QString::fromUtf8(c.exec)), c.arguments);
    }
}

TEST(DesktopEntryTest, FieldCodesExpandIntoArgumentVectors)
{
    const QStringList paths{u"/a/one"_qs, u"/b/two words"_qs, u"/c/three\nlines"_qs};
    using Runs = QList<QStringList>;
    struct Case {
        QStringList arguments;
        QStringList paths;
        std::optional<Runs> runs;
    };
    const std::array cases{
        Case{{u"p"_qs, u"%F"_qs}, paths, Runs{QStringList{u"p"_qs} + paths}},
        Case{{u"p"_qs, u"%U"_qs}, {u"/a/b c"_qs}, Runs{{u"p"_qs, u"file:///a/b%20c"_qs}}},
        Case{{u"p"_qs, u"--in=%f"_qs, u"%i"_qs},
             paths,
             Runs{{u"p"_qs, u"--in=/a/one"_qs},
                  {u"p"_qs, u"--in=/b/two words"_qs},
                  {u"p"_qs, u"--in=/c/three\nlines"_qs}}},
        Case{{u"p"_qs, u"%f"_qs}, {}, Runs{{u"p"_qs}}},
        Case{{u"p"_qs, u"%F"_qs}, {}, Runs{{u"p"_qs}}},
        Case{{u"p"_qs, u"100%%"_qs, u"%c"_qs, u"%k"_qs}, {}, Runs{{u"p"_qs, u"100%"_qs}}},
        Case{{u"p"_qs, u"x%F"_qs}, paths, std::nullopt},
        Case{{u"p"_qs, u"%f"_qs, u"%F"_qs}, paths, std::nullopt},
        Case{{u"p"_qs, u"%z"_qs}, paths, std::nullopt},
        Case{{u"p"_qs, u"50%"_qs}, paths, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(DesktopEntry::expandExec(c.arguments, c.paths), c.runs);
    }
}

TEST(DesktopEntryTest, IconNameAndFileCodesExpandFromTheEntry)
{
    const DesktopEntry::ExecContext context{u"viewer-icon"_qs, u"Visualizador de imagens"_qs,
                                            u"/usr/share/applications/viewer.desktop"_qs};
    using Runs = QList<QStringList>;
    struct Case {
        QStringList arguments;
        DesktopEntry::ExecContext context;
        Runs runs;
    };
    const std::array cases{
        Case{{u"p"_qs, u"%i"_qs, u"%F"_qs}, context, Runs{{u"p"_qs, u"--icon"_qs, u"viewer-icon"_qs, u"/a"_qs}}},
        Case{{u"p"_qs, u"%i"_qs}, {}, Runs{{u"p"_qs}}},
        Case{{u"p"_qs, u"--caption=%c"_qs, u"%c"_qs},
             context,
             Runs{{u"p"_qs, u"--caption=Visualizador de imagens"_qs, u"Visualizador de imagens"_qs}}},
        Case{{u"p"_qs, u"%k"_qs}, context, Runs{{u"p"_qs, u"/usr/share/applications/viewer.desktop"_qs}}},
        Case{{u"p"_qs, u"%k"_qs, u"%c"_qs}, {}, Runs{{u"p"_qs}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(DesktopEntry::expandExec(c.arguments, {u"/a"_qs}, c.context), c.runs);
    }
}

// File names are bytes: one that is not UTF-8 reaches the program as those bytes, or as a URL that decodes to them.
TEST(DesktopEntryTest, ByteFormKeepsEveryFileNameWhole)
{
    const QByteArray odd("/tmp/caf\xe9 \xff\nx.txt");
    const QByteArray plain("/tmp/ação 1");
    const auto paths = DesktopEntry::expandExecBytes({u"p"_qs, u"%F"_qs}, {odd, plain});
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (QList<QList<QByteArray>>{{"p", odd, plain}}));
    const auto uris = DesktopEntry::expandExecBytes({u"p"_qs, u"--x=%u"_qs}, {odd, plain});
    ASSERT_TRUE(uris);
    ASSERT_EQ(uris->size(), 2);
    EXPECT_EQ(uris->at(0).at(1), "--x=file:///tmp/caf%E9%20%FF%0Ax.txt");
    EXPECT_EQ(QByteArray::fromPercentEncoding(uris->at(0).at(1).mid(int(sizeof("--x=file://") - 1))), odd);
    EXPECT_EQ(QByteArray::fromPercentEncoding(uris->at(1).at(1).mid(int(sizeof("--x=file://") - 1))), plain);
    EXPECT_FALSE(DesktopEntry::expandExecBytes({u"p"_qs, u"%f"_qs, u"%U"_qs}, {odd}));
}

}  // namespace
