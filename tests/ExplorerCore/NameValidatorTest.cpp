#include <algorithm>

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/ExplorerPreferenceKey.h"
#include "ExplorerCore/NameValidator.h"
#include "ExplorerCore/NewImageFormat.h"
#include "ExplorerCore/NewItemKind.h"
#include "ExplorerTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::explorer;

namespace {

using qv::explorer::test::s;

TEST(NameValidatorTest, ValidateTakesTheFirstRuleThatFails)
{
    struct Case {
        QString name;
        std::optional<NameError> error;
    };
    const std::vector<Case> cases{
        {QString(), NameError::empty},
        {s("   "), NameError::empty},
        {s("\n"), NameError::empty},
        {s("\u2003\t"), NameError::empty},
        {s(" a "), std::nullopt},
        {s("/"), NameError::containsSlash},
        {s("a/b"), NameError::containsSlash},
        {QString::fromUtf16(u"a\0b", 3), NameError::containsNull},
        {s("."), NameError::reserved},
        {s(".."), NameError::reserved},
        {s("..."), std::nullopt},
        {s(" . "), std::nullopt},
        {QString(255, u'a'), std::nullopt},
        {QString(256, u'a'), NameError::tooLong},
        {QString(128, u'\u00e9'), NameError::tooLong},
        {QString(127, u'\u00e9'), std::nullopt},
        {s(".hidden:with colon"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameValidator::validate(c.name), c.error) << c.name.toStdString();
    for (const auto e : qv::allCases<NameError>())
        EXPECT_EQ(messageKey(e), u"explorer.name.error." + qv::rawString(e));
}

TEST(NameValidatorTest, SplitExtension)
{
    struct Case {
        const char* name;
        const char* stem;
        const char* ext;
    };
    const std::vector<Case> cases{
        {"report.pdf", "report", "pdf"},
        {"archive.tar.gz", "archive.tar", "gz"},
        {".bashrc", ".bashrc", ""},
        {".config.json", ".config", "json"},
        {"..foo", "..foo", ""},
        {"name.", "name.", ""},
        {"a.b.", "a.b.", ""},
        {"plain", "plain", ""},
        {"", "", ""},
        // A dot under a combining mark is no dot: the split is at the plain dot before it.
        {"a.b.\u0301x", "a", "b.\u0301x"},
        {"caf\u00e9.t\u0301xt", "caf\u00e9", "t\u0301xt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameValidator::splitExtension(s(c.name)), (NameValidator::Split{s(c.stem), s(c.ext)})) << c.name;
}

TEST(NameValidatorTest, CandidatesAndFreeNames)
{
    struct Case {
        const char* name;
        QSet<QString> existing;
        const char* unique;
    };
    const std::vector<Case> cases{
        {"Folder", {s("Folder")}, "Folder (2)"},
        {"Folder", {s("Folder"), s("Folder (2)")}, "Folder (3)"},
        {"photo.jpg", {s("photo.jpg")}, "photo (2).jpg"},
        {".bashrc", {s(".bashrc")}, ".bashrc (2)"},
        {"x", {s("X")}, "x"},
        {"Report.txt", {s("report.txt")}, "Report.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameValidator::uniqueName(s(c.name), c.existing), s(c.unique)) << c.name;

    // 251 letters, a dot and txt: the stem is cut to 247 so that with " (2).txt" it makes 255 bytes.
    const QString longName = QString(251, u'a') + u".txt";
    const QString cut = NameValidator::candidate(longName, QStringLiteral("2"));
    EXPECT_EQ(cut, QString(247, u'a') + u" (2).txt");
    EXPECT_EQ(NameValidator::utf8Length(cut), 255);

    // A character at the cut point goes whole: 246 letters and a two-byte letter need 248 bytes.
    const QString wide = QString(246, u'a') + u'\u00e9' + QString(3, u'b') + u".txt";
    EXPECT_EQ(NameValidator::candidate(wide, QStringLiteral("2")), QString(246, u'a') + u" (2).txt");
    // So does a grapheme of two code points.
    const QString combined = QString(246, u'a') + u"e\u0301" + u".txt";
    EXPECT_EQ(NameValidator::candidate(combined, QStringLiteral("2")), QString(246, u'a') + u" (2).txt");

    // An extension that leaves no room for a stem stands alone, its end cut to the limit.
    const QString sentence = QStringLiteral("a.") + QString(252, u'x');
    const QString alone = NameValidator::candidate(sentence, QStringLiteral("2"));
    EXPECT_TRUE(alone.startsWith(u"(2)." + QString(200, u'x')));
    EXPECT_EQ(NameValidator::utf8Length(alone), 255);

    EXPECT_EQ(NameValidator::nextCandidate(QStringLiteral("a.txt"), 0), u"a.txt");
    EXPECT_EQ(NameValidator::nextCandidate(QStringLiteral("a.txt"), 1), u"a.txt");
    EXPECT_EQ(NameValidator::nextCandidate(QStringLiteral("a.txt"), 2), u"a (2).txt");

    QSet<QString> all{QStringLiteral("a")};
    for (int n = 2; n <= 999; ++n)
        all.insert(QStringLiteral("a (%1)").arg(n));
    EXPECT_EQ(NameValidator::uniqueName(QStringLiteral("a"), all, [] { return QStringLiteral("U-U-I-D"); }),
              u"a (U-U-I-D)");
    const QString random = NameValidator::uniqueName(QStringLiteral("a"), all);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^a \\([0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\)$"))
                    .match(random)
                    .hasMatch())
        << random.toStdString();
}

TEST(NewItemTest, KindsCommandsFormatsAndDefaultNames)
{
    const std::vector<std::pair<NewItemKind, CommandID>> rows{
        {NewItemKind::folder, CommandID::newFolder},
        {NewItemKind::shortcut, CommandID::newShortcut},
        {NewItemKind::textDocument, CommandID::newTextDocument},
        {NewItemKind::image, CommandID::newImage},
    };
    for (const auto& [kind, command] : rows) {
        EXPECT_EQ(commandForNewItem(kind), command);
        EXPECT_EQ(newItemKind(command), kind);
        EXPECT_EQ(nameKey(kind), u"explorer.name." + qv::rawString(command));
    }
    for (const auto command : qv::allCases<CommandID>()) {
        const bool isNewItem =
            std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.second == command; });
        EXPECT_EQ(newItemKind(command).has_value(), isNewItem) << qv::rawString(command).toStdString();
    }
    EXPECT_EQ(qv::enumFromString<NewItemKind>(u"Folder"), std::nullopt);
    EXPECT_EQ(qv::enumFromString<NewItemKind>(u"textDocument"), NewItemKind::textDocument);

    struct Format {
        NewImageFormat format;
        const char* ext;
        const char* type;
    };
    for (const auto& f : std::vector<Format>{{NewImageFormat::png, "png", "image/png"},
                                             {NewImageFormat::jpeg, "jpg", "image/jpeg"},
                                             {NewImageFormat::bmp, "bmp", "image/bmp"},
                                             {NewImageFormat::tiff, "tif", "image/tiff"}}) {
        EXPECT_EQ(fileExtension(f.format), s(f.ext));
        EXPECT_EQ(contentType(f.format), s(f.type));
    }
    const std::vector<std::pair<std::optional<QString>, NewImageFormat>> settings{
        {std::nullopt, NewImageFormat::png}, {s("gif"), NewImageFormat::png},   {s("heic"), NewImageFormat::png},
        {s("JPEG"), NewImageFormat::png},    {s("tiff"), NewImageFormat::tiff}, {s("jpeg"), NewImageFormat::jpeg},
        {s("bmp"), NewImageFormat::bmp},
    };
    for (const auto& [setting, format] : settings)
        EXPECT_EQ(newImageFormat(setting), format) << setting.value_or(s("(none)")).toStdString();

    const QString en = QStringLiteral("en");
    const QString image = qv::L::string(nameKey(NewItemKind::image), en);
    EXPECT_EQ(NameValidator::untitled(NewItemKind::image, {}, NewImageFormat::jpeg, en), image + u".jpg");
    EXPECT_EQ(NameValidator::untitled(NewItemKind::image, {image + u".jpg"}, NewImageFormat::jpeg, en),
              image + u" (2).jpg");
    const QString folder = qv::L::string(nameKey(NewItemKind::folder), en);
    EXPECT_EQ(NameValidator::untitled(NewItemKind::folder, {folder}, NewImageFormat::jpeg, en), folder + u" (2)");
}

TEST(NewItemTest, PaintPeekReadsOneMemberOfThePaintRecord)
{
    const auto decode = [](const char* json) {
        return PaintPeek::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
    };
    EXPECT_EQ(decode(R"({"defaultFormat":"tiff","showsRulers":true})"), PaintPeek{s("tiff")});
    EXPECT_EQ(decode(R"({"defaultFormat":null})"), PaintPeek{});
    EXPECT_EQ(decode(R"({})"), PaintPeek{});
    EXPECT_FALSE(decode(R"({"defaultFormat":3})"));
    EXPECT_EQ(PaintPeek{}.toJson(), QJsonObject{});
    EXPECT_EQ(PaintPeek{s("png")}.toJson(), (QJsonObject{{s("defaultFormat"), s("png")}}));
    EXPECT_EQ(PaintPeek::key(), u"paint.settings");
}

TEST(CommandIDTest, RawValuesAreCaseNamesInTheCatalogueOrder)
{
    const auto cases = qv::allCases<CommandID>();
    QSet<QString> raws;
    for (const auto c : cases) {
        const QString raw = qv::rawString(c);
        EXPECT_FALSE(raws.contains(raw)) << raw.toStdString();
        raws.insert(raw);
        EXPECT_EQ(qv::enumFromString<CommandID>(raw), c);
        EXPECT_EQ(qHash(c), qHash(*qv::enumFromString<CommandID>(raw)));
    }
    EXPECT_EQ(qv::rawString(CommandID::delete_), u"delete");
    EXPECT_EQ(qv::rawString(CommandID::new_), u"new");
    EXPECT_EQ(qv::enumFromString<CommandID>(u"delete_"), std::nullopt);
    EXPECT_EQ(qv::enumFromString<CommandID>(u"NewFolder"), std::nullopt);
    // The new-item commands and the icon styles are runs that menus walk by position.
    const auto at = [&](CommandID c) { return std::find(cases.begin(), cases.end(), c) - cases.begin(); };
    EXPECT_EQ(at(CommandID::newImage) - at(CommandID::newFolder), 3);
    EXPECT_EQ(at(CommandID::newShortcut) - at(CommandID::newFolder), 1);
    EXPECT_EQ(at(CommandID::iconStyleThumbnail) - at(CommandID::iconStyleGeneric), 2);
    EXPECT_EQ(qv::rawString(cases.front()), u"open");
    EXPECT_EQ(qv::rawString(cases.back()), u"more");

    EXPECT_EQ(qv::rawString(ExplorerPreferenceKey::columns), u"explorer.columns");
    EXPECT_EQ(qv::rawString(ExplorerPreferenceKey::trashOrigins), u"explorer.trash.origins");
    EXPECT_EQ(qv::rawString(ExplorerPreferenceKey::trashAccess), u"explorer.trash.access");
    EXPECT_EQ(qv::rawString(ExplorerPreferenceKey::recentFiles), u"explorer.recents.files");
    EXPECT_EQ(qv::rawString(ExplorerPreferenceKey::recentFolders), u"explorer.recents.folders");
}

// Keys built from raw values are invisible to the strings tables' source scan.
TEST(ExplorerStringsTest, BuiltKeysExistInBothTables)
{
    QStringList keys{QStringLiteral("explorer.name.error.exists"), QStringLiteral("explorer.tree.trash"),
                     QStringLiteral("explorer.folder.desktop"), QStringLiteral("explorer.folder.movies")};
    for (const auto kind : qv::allCases<NewItemKind>())
        keys << nameKey(kind);
    for (const auto e : qv::allCases<NameError>())
        keys << messageKey(e);
    for (const QString& language : {QStringLiteral("pt-BR"), QStringLiteral("en")}) {
        const auto table = qv::L::allKeys(qv::L::bundle(), language);
        ASSERT_FALSE(table.isEmpty()) << language.toStdString();
        for (const auto& key : keys)
            EXPECT_TRUE(table.contains(key)) << key.toStdString() << " in " << language.toStdString();
    }
}

}  // namespace
