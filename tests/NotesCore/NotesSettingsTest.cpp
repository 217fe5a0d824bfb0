#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "NotesCore/NotesSettings.h"

using namespace qv;
using namespace qv::notes;

namespace {

const QString kSettings = QStringLiteral("app.quorvelle.settings");

NotesSettings decode(const char* json)
{
    auto d = json::decodeBytes<NotesSettings>(QByteArray(json));
    EXPECT_TRUE(d.has_value()) << json;
    return d.value_or(NotesSettings{});
}

}  // namespace

TEST(NotesSettingsTest, DefaultsAndEnumOrder)
{
    const NotesSettings s;
    EXPECT_EQ(NotesSettings::key(), QStringLiteral("notes.settings"));
    EXPECT_EQ(s.fontName, QStringLiteral("SF Mono"));
    EXPECT_EQ(s.fontSize, 13.0);
    EXPECT_TRUE(s.wrapsLines);
    EXPECT_TRUE(s.showsStatusBar);
    EXPECT_FALSE(s.writesThroughByDefault);
    EXPECT_EQ(s.newFileEncoding, TextEncoding::utf8);
    EXPECT_EQ(s.newFileLineEnding, LineEnding::crlf);
    EXPECT_TRUE(s.keepsOrphanDrafts);
    EXPECT_EQ(s.orphanRetentionDays, 30);
    EXPECT_EQ(s.closeTabBehavior(), CloseTabBehavior::ask);
    EXPECT_FALSE(s.closeTabBehaviorIsExplicit());
    EXPECT_FALSE(s.checksSpelling);
    EXPECT_EQ(s.spellCheckedTypes.size(), 6u);
    EXPECT_EQ(s.openTarget, OpenTarget::newTab);
    EXPECT_EQ(s.startupBehavior, StartupBehavior::restoreSession);

    EXPECT_EQ(allCases<OpenTarget>(), (std::array{OpenTarget::newTab, OpenTarget::newWindow}));
    EXPECT_EQ(allCases<StartupBehavior>(), (std::array{StartupBehavior::restoreSession, StartupBehavior::startFresh}));
    EXPECT_EQ(allCases<CloseTabBehavior>(), (std::array{CloseTabBehavior::keepDraftSilently, CloseTabBehavior::ask}));
    EXPECT_EQ(allCases<SpellCheckFileType>(),
              (std::array{SpellCheckFileType::txt, SpellCheckFileType::md, SpellCheckFileType::subtitles,
                          SpellCheckFileType::lrc, SpellCheckFileType::lic, SpellCheckFileType::other}));
    EXPECT_EQ(rawString(StartupBehavior::startFresh), QStringLiteral("startFresh"));
    EXPECT_EQ(enumFromString<OpenTarget>(u"newwindow"), std::nullopt);
}

TEST(NotesSettingsTest, EncodesEveryKeyAndRoundTrips)
{
    NotesSettings s;
    const QJsonObject o = s.toJson();
    EXPECT_EQ(o.keys(), (QStringList{"checksSpelling", "closeTabBehavior", "closeTabBehaviorIsExplicit", "fontName",
                                     "fontSize", "keepsOrphanDrafts", "newFileEncoding", "newFileLineEnding",
                                     "openTarget", "orphanRetentionDays", "showsStatusBar", "spellCheckedTypes",
                                     "startupBehavior", "wrapsLines", "writesThroughByDefault"}));
    EXPECT_EQ(o.value(u"spellCheckedTypes").toArray().size(), 6);
    EXPECT_EQ(json::decodeBytes<NotesSettings>(json::encodeBytes(s)), s);

    s.fontName = QStringLiteral("DejaVu Sans Mono");
    s.fontSize = 15.5;
    s.newFileEncoding = TextEncoding::utf16BE;
    s.newFileLineEnding = LineEnding::cr;
    s.orphanRetentionDays = 400;
    s.setCloseTabBehavior(CloseTabBehavior::keepDraftSilently);
    s.spellCheckedTypes = {SpellCheckFileType::md};
    s.openTarget = OpenTarget::newWindow;
    s.startupBehavior = StartupBehavior::startFresh;
    EXPECT_EQ(json::decodeBytes<NotesSettings>(json::encodeBytes(s)), s);
}

TEST(NotesSettingsTest, LenientDecoding)
{
    EXPECT_EQ(decode("{}"), NotesSettings{});
    EXPECT_EQ(decode(R"({"unknown":1,"fontSize":null})"), NotesSettings{});

    const NotesSettings silentNotExplicit = decode(R"({"closeTabBehavior":"keepDraftSilently"})");
    EXPECT_EQ(silentNotExplicit.closeTabBehavior(), CloseTabBehavior::ask);
    EXPECT_FALSE(silentNotExplicit.closeTabBehaviorIsExplicit());
    const NotesSettings silent =
        decode(R"({"closeTabBehavior":"keepDraftSilently","closeTabBehaviorIsExplicit":true})");
    EXPECT_EQ(silent.closeTabBehavior(), CloseTabBehavior::keepDraftSilently);
    EXPECT_TRUE(silent.closeTabBehaviorIsExplicit());
    EXPECT_EQ(decode(R"({"closeTabBehavior":"never","closeTabBehaviorIsExplicit":true})").closeTabBehavior(),
              CloseTabBehavior::ask);

    EXPECT_TRUE(decode(R"({"spellCheckedTypes":[]})").spellCheckedTypes.empty());
    EXPECT_EQ(decode(R"({"spellCheckedTypes":["md","docx","md"]})").spellCheckedTypes,
              std::set<SpellCheckFileType>{SpellCheckFileType::md});
    EXPECT_EQ(decode(R"({"newFileLineEnding":"CRLF"})").newFileLineEnding, LineEnding::crlf);
    EXPECT_EQ(decode(R"({"newFileLineEnding":"lf"})").newFileLineEnding, LineEnding::lf);
    EXPECT_EQ(decode(R"({"newFileEncoding":"latin1"})").newFileEncoding, TextEncoding::utf8);
    EXPECT_EQ(decode(R"({"newFileEncoding":"windows1252"})").newFileEncoding, TextEncoding::windows1252);
    EXPECT_EQ(decode(R"({"openTarget":"window"})").openTarget, OpenTarget::newTab);
    EXPECT_EQ(decode(R"({"startupBehavior":"fresh"})").startupBehavior, StartupBehavior::restoreSession);
    EXPECT_EQ(decode(R"({"fontSize":100})").fontSize, 100.0);
    EXPECT_EQ(decode(R"({"fontName":""})").fontName, QString());
    EXPECT_FALSE(json::decodeBytes<NotesSettings>("[]"));
    EXPECT_FALSE(json::decodeBytes<NotesSettings>("\"x\""));
}

// A field of the wrong JSON type costs that field only, with one log line, so the next save keeps the rest.
TEST(NotesSettingsTest, WrongTypeCostsOnlyThatField)
{
    test::LogCapture capture;
    const NotesSettings s = decode(R"({"fontSize":"14","fontName":"Hack","orphanRetentionDays":2.5,"wrapsLines":false,
                                      "spellCheckedTypes":["md",3],"openTarget":7,"checksSpelling":true})");
    EXPECT_EQ(s.fontSize, 13.0);
    EXPECT_EQ(s.fontName, QStringLiteral("Hack"));
    EXPECT_EQ(s.orphanRetentionDays, 30);
    EXPECT_FALSE(s.wrapsLines);
    EXPECT_TRUE(s.checksSpelling);
    EXPECT_EQ(s.spellCheckedTypes, std::set<SpellCheckFileType>{SpellCheckFileType::md});
    EXPECT_EQ(s.openTarget, OpenTarget::newTab);
    EXPECT_EQ(capture.messages(kSettings),
              (QStringList{QStringLiteral("preferência 'fontSize' ignorada: esperava número, encontrou texto"),
                           QStringLiteral("preferência 'orphanRetentionDays' ignorada: número 2.5 não é inteiro"),
                           QStringLiteral("preferência 'spellCheckedTypes': 1 item(ns) ignorado(s)"),
                           QStringLiteral("preferência 'openTarget' ignorada: esperava texto, encontrou número")}));
}

TEST(NotesSettingsTest, Validation)
{
    struct Case {
        double size;
        double validSize;
        qint64 days;
        qint64 validDays;
    };
    const Case cases[] = {
        {100, 72, 0, 1}, {8, 8, 400, 365}, {7.5, 8, -5, 1}, {72, 72, 365, 365}, {13, 13, 30, 30}, {72.5, 72, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        NotesSettings s;
        s.fontSize = c.size;
        s.orphanRetentionDays = c.days;
        const NotesSettings v = s.validated();
        EXPECT_EQ(v.fontSize, c.validSize);
        EXPECT_EQ(v.orphanRetentionDays, c.validDays);
    }
}

TEST(NotesSettingsTest, AssigningTheCloseBehaviourMakesItExplicit)
{
    NotesSettings s;
    s.setCloseTabBehavior(CloseTabBehavior::ask);
    EXPECT_TRUE(s.closeTabBehaviorIsExplicit());
    EXPECT_NE(s, NotesSettings{});
    const NotesSettings back = *json::decodeBytes<NotesSettings>(json::encodeBytes(s));
    EXPECT_TRUE(back.closeTabBehaviorIsExplicit());
}
