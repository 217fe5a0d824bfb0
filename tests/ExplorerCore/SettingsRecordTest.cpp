// The explorer's settings record and its small enumerations, the window layout conversions, the status summary
// and the workspace-shortcut check.
#include <limits>
#include <map>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "ExplorerCore/ByteCountText.h"
#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/ExplorerWindowLayout.h"
#include "ExplorerCore/SpaceSwitchShortcuts.h"
#include "ExplorerCore/StatusBarMode.h"
#include "ExplorerCore/StatusSummary.h"
#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::explorer;

namespace {

QJsonObject object(const char* json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(document.isObject()) << json;
    return document.object();
}

ExplorerSettings decoded(const QJsonValue& value)
{
    const auto settings = ExplorerSettings::fromJson(value);
    EXPECT_TRUE(settings.has_value());
    return settings.value_or(ExplorerSettings::defaults());
}

// What the settings store writes and a reader gets back.
QJsonObject asStored(const QJsonValue& value)
{
    return QJsonDocument::fromJson(qv::json::toBytes(value)).object();
}

template <class E>
QStringList cases()
{
    QStringList names;
    for (E e : qv::allCases<E>())
        names.append(qv::rawString(e));
    return names;
}

}  // namespace

TEST(ExplorerSettingsTest, DefaultsEnumerationsAndStoredForm)
{
    EXPECT_EQ(cases<OpenTarget>(), QStringList({"sameWindow", "newWindow", "newTab"}));
    EXPECT_EQ(cases<RecentFileActivation>(), QStringList({"reveal", "open"}));
    EXPECT_EQ(cases<CommandSurface>(), QStringList({"commandBar", "ribbon"}));
    EXPECT_EQ(cases<SectionExpansion>(), QStringList({"expanded", "collapsed", "remembered"}));
    EXPECT_EQ(ExplorerSettings::key(), "explorer.settings");

    const QJsonObject stored = asStored(ExplorerSettings::defaults().toJson());
    const QJsonObject want = object(R"({"openTarget":"sameWindow","opensOnSingleClick":false,"showsTree":true,
        "showsPreview":false,"showsPreviewDetails":false,"defaultViewMode":"details","iconStyle":"byType",
        "showsExtensions":true,"filter":{"showsHidden":false,"showsSystem":false},"usesCheckboxes":false,
        "showsRecentFiles":true,"showsRecentFolders":true,"recentFilesExpansion":"expanded",
        "recentFoldersExpansion":"expanded","recentFileDoubleClick":"reveal","recentsLimit":10,"showsTooltips":true,
        "showsStatusBar":true,"search":{"matchesContent":false,"includesHidden":false,"includesSystem":false,
        "includesArchives":false},"commandSurface":"commandBar","ribbonCollapsed":false,
        "showsVolumeTrashItems":true,"groupField":"none","defaultSort":{"field":"name","ascending":true}})");
    EXPECT_EQ(stored, want);
    EXPECT_EQ(decoded(QJsonObject()), ExplorerSettings::defaults());
    EXPECT_EQ(decoded(stored), ExplorerSettings::defaults());

    // Every member changed survives the round trip.
    ExplorerSettings s;
    s.openTarget = OpenTarget::newTab;
    s.startFolder = QStringLiteral("/home/ana/Work");
    s.opensOnSingleClick = true;
    s.showsTree = false;
    s.showsPreview = true;
    s.showsPreviewDetails = true;
    s.defaultViewMode = ViewMode::tiles;
    s.iconStyle = IconStyle::thumbnail;
    s.showsExtensions = false;
    s.filter = {true, true};
    s.usesCheckboxes = true;
    s.showsRecentFiles = false;
    s.showsRecentFolders = false;
    s.recentFilesExpansion = SectionExpansion::collapsed;
    s.recentFoldersExpansion = SectionExpansion::remembered;
    s.recentFileDoubleClick = RecentFileActivation::open;
    s.recentsLimit = 33;
    s.showsTooltips = false;
    s.showsStatusBar = false;
    s.search = {true, true, true, true};
    s.commandSurface = CommandSurface::ribbon;
    s.ribbonCollapsed = true;
    s.showsVolumeTrashItems = false;
    s.groupField = GroupField::tags;
    s.defaultSort = {SortField::size, false};
    EXPECT_EQ(decoded(s.toJson()), s);
    EXPECT_NE(s, ExplorerSettings::defaults());

    EXPECT_FALSE(ExplorerSettings::fromJson(QJsonValue(QStringLiteral("x"))).has_value());
    EXPECT_FALSE(ExplorerSettings::fromJson(QJsonArray()).has_value());
}

TEST(ExplorerSettingsTest, UnknownMembersAreKeptAndBadOnesCostOnlyThemselves)
{
    const QJsonObject stored = object(R"({"showsTree":false,"backspaceBehavior":{"mode":"up","n":[1,2.5,null]},
        "laterMember":[true,"x",{"deep":{}}],"recentsLimit":20})");
    const ExplorerSettings s = decoded(stored);
    EXPECT_FALSE(s.showsTree);
    EXPECT_EQ(s.recentsLimit, 20);
    const QJsonObject written = asStored(s.toJson());
    EXPECT_EQ(written.value(u"backspaceBehavior"), stored.value(u"backspaceBehavior"));
    EXPECT_EQ(written.value(u"laterMember"), stored.value(u"laterMember"));
    EXPECT_EQ(decoded(written), s);

    struct Case {
        const char* name;
        const char* member;
        const char* json;
        int logLines;
    };
    const std::vector<Case> cases{
        {"wrong type", "showsPreview", R"("yes")", 1},
        {"unknown case", "defaultViewMode", R"("huge")", 1},
        {"nested filter missing a flag", "filter", R"({"showsHidden":true})", 1},
        {"nested sort with an unknown field", "defaultSort", R"({"field":"colour","ascending":true})", 1},
        {"search of the wrong type", "search", R"([])", 1},
        {"a fractional limit", "recentsLimit", R"(2.5)", 1},
        {"a relative start folder", "startFolder", R"("Documents")", 1},
        {"null is missing", "openTarget", R"(null)", 0},
    };
    ExplorerSettings base;
    base.showsTree = false;
    base.groupField = GroupField::kind;
    base.startFolder = QStringLiteral("/srv/share");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject o = asStored(base.toJson());
        o.insert(QString::fromLatin1(c.member), QJsonDocument::fromJson(QByteArray("[") + c.json + "]").array().at(0));
        qv::test::LogCapture capture;
        const ExplorerSettings got = decoded(o);
        EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.settings")).size(), c.logLines);
        if (c.logLines > 0) {
            EXPECT_TRUE(capture.messages().value(0).contains(QString::fromLatin1(c.member)));
        }
        // The bad member falls back to its default as if missing; everything else is as stored.
        o.remove(QString::fromLatin1(c.member));
        EXPECT_EQ(got, decoded(o));
        EXPECT_EQ(got.groupField, GroupField::kind);
        EXPECT_FALSE(got.showsTree);
    }
}

TEST(ExplorerSettingsTest, RecentsLimitAndStartFolder)
{
    const std::vector<std::pair<const char*, int>> limits{{"0", 1},   {"1", 1},  {"10", 10},   {"50", 50},
                                                          {"51", 50}, {"-7", 1}, {"1e12", 50}, {"-1e300", 10}};
    for (const auto& [json, want] : limits) {
        qv::test::LogCapture capture;
        const auto s = decoded(object((std::string(R"({"recentsLimit":)") + json + "}").c_str()));
        EXPECT_EQ(s.validated().recentsLimit, want) << json;
    }
    struct Folder {
        const char* json;
        std::optional<QString> want;
    };
    for (const Folder& f : std::vector<Folder>{{R"("/home/ana/Work/")", QStringLiteral("/home/ana/Work")},
                                               {R"("/a/./b/../c")", QStringLiteral("/a/c")},
                                               {R"("file:///srv/with%20space")", QStringLiteral("/srv/with space")},
                                               {R"("file://host/x")", std::nullopt},
                                               {R"("https://example.com/")", std::nullopt},
                                               {R"("")", std::nullopt},
                                               {R"(5)", std::nullopt}}) {
        qv::test::LogCapture capture;
        const auto s = decoded(object((std::string(R"({"startFolder":)") + f.json + "}").c_str()));
        EXPECT_EQ(s.startFolder, f.want) << f.json;
    }
}

TEST(StatusSummaryTest, SelectionAndText)
{
    const auto entry = [](const char* id, std::optional<qint64> size, bool dir = false, bool package = false) {
        FileEntry e;
        e.id = QString::fromLatin1(id);
        e.name = e.id;
        e.size = size;
        e.isDirectory = dir;
        e.isPackage = package;
        return e;
    };
    const qint64 big = std::numeric_limits<qint64>::max() - 5;
    const QList<FileEntry> entries{
        entry("/a", 100), entry("/dir", 4096, true), entry("/b", std::nullopt), entry("/pkg", 50, true, true),
        entry("/a", 100), entry("/huge", big),       entry("/neg", -3)};
    struct Case {
        std::set<qint64> indices;
        bool dedup;
        StatusSummary::Selection want;
    };
    for (const Case& c : std::vector<Case>{
             {{}, false, {0, std::nullopt}},
             {{0}, false, {1, 100}},
             {{1}, false, {1, std::nullopt}},
             {{2, 6}, false, {2, std::nullopt}},
             {{0, 3}, false, {2, 150}},
             {{0, 4}, false, {2, 200}},
             {{0, 4}, true, {1, 100}},
             {{0, 5}, false, {2, std::numeric_limits<qint64>::max()}},
             {{-1, 7, 100, 0}, false, {1, 100}},
         }) {
        EXPECT_EQ(StatusSummary::selection(entries, c.indices, c.dedup), c.want);
    }

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString dot = QStringLiteral("  \u00B7  ");
    const auto en = [](const char* key) { return qv::L::string(QString::fromLatin1(key), QStringLiteral("en")); };
    EXPECT_EQ((StatusSummary{1200, 0, std::nullopt, std::nullopt}.text(us)),
              en("explorer.status.items").arg(QStringLiteral("1,200")));
    EXPECT_EQ((StatusSummary{3, 2, std::nullopt, std::nullopt}.text(us)),
              en("explorer.status.items").arg(3) + dot + en("explorer.status.selectedNoSize").arg(2));
    const QString withSize = StatusSummary{3, 2, 1'500'000, 2'000'000'000}.text(us);
    EXPECT_EQ(withSize,
              en("explorer.status.items").arg(3) + dot
                  + en("explorer.status.selected").arg(QStringLiteral("2"), ByteCountText::text(1'500'000, us)) + dot
                  + en("explorer.status.free").arg(ByteCountText::text(2'000'000'000, us)));
    EXPECT_TRUE((StatusSummary{0, 0, std::nullopt, std::numeric_limits<quint64>::max()}.text(us)).contains(dot));
    EXPECT_NE((StatusSummary{1, 0, std::nullopt, std::nullopt}), (StatusSummary{1, 0, std::nullopt, 0}));
}

TEST(StatusBarModeTest, PressedButtonsAndTheirModes)
{
    const std::map<ViewMode, std::optional<StatusBarMode>> pressed{
        {ViewMode::details, StatusBarMode::details}, {ViewMode::list, std::nullopt},
        {ViewMode::smallIcons, StatusBarMode::grid}, {ViewMode::mediumIcons, StatusBarMode::grid},
        {ViewMode::largeIcons, StatusBarMode::grid}, {ViewMode::extraLargeIcons, StatusBarMode::grid},
        {ViewMode::tiles, StatusBarMode::grid},      {ViewMode::content, StatusBarMode::grid},
    };
    for (const auto& [mode, want] : pressed)
        EXPECT_EQ(statusBarModeFor(mode), want) << qPrintable(qv::rawString(mode));
    EXPECT_EQ(viewMode(StatusBarMode::details), ViewMode::details);
    EXPECT_EQ(viewMode(StatusBarMode::grid), ViewMode::largeIcons);
    EXPECT_EQ(qv::enumFromString<StatusBarMode>(u"grid"), StatusBarMode::grid);
    EXPECT_EQ(qv::enumFromString<StatusBarMode>(u"list"), std::nullopt);
}

TEST(SpaceSwitchShortcutsTest, ControlArrowsOnly)
{
    const std::vector<std::pair<const char*, bool>> accelerators{
        {"<Control>Left", true},
        {"<Ctrl>Right", true},
        {"<Primary>Left", true},
        {"<control>left", true},
        {"<Control><Alt>Left", false},
        {"<Super>Left", false},
        {"<Control><Shift>Right", false},
        {"Left", false},
        {"<Control>Page_Up", false},
        {"<Control", false},
        {"", false},
        {"<Control>Left ", true},
    };
    for (const auto& [accelerator, want] : accelerators)
        EXPECT_EQ(SpaceSwitchShortcuts::isControlArrow(QString::fromLatin1(accelerator)), want) << accelerator;

    struct Case {
        const char* name;
        std::optional<QStringList> left;
        std::optional<QStringList> right;
        bool want;
    };
    for (const Case& c : std::vector<Case>{
             {"no schema", std::nullopt, std::nullopt, false},
             {"left taken", QStringList{"<Super>Page_Up", "<Control>Left"}, QStringList{}, true},
             {"right taken", QStringList{}, QStringList{"<Primary>Right"}, true},
             {"other modifiers", QStringList{"<Control><Alt>Left"}, QStringList{"<Super>Right"}, false},
         }) {
        const bool got =
            SpaceSwitchShortcuts::currentlyTakeControlArrows([&](const QString& schema, const QString& key) {
                EXPECT_EQ(schema, SpaceSwitchShortcuts::schema);
                return key == SpaceSwitchShortcuts::leftKey ? c.left : c.right;
            });
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(ExplorerWindowLayoutTest, SessionAndPlacements)
{
    using Tab = ExplorerWindowLayout::Tab;
    const QRectF f1(10, 20, 800, 600), f2(30, 40, 700, 500), f3(50, 60, 640, 480), f4(0, 0, 300, 200);
    const QList<Tab> tabs{
        {"/w1/a", f1, "one", false}, {"/w2/a", f3, "two", false}, {"/w1/b", f2, "one", true},
        {"/w2/b", f4, "two", false}, {"/w1/c", f4, "one", true},
    };
    const auto savedAt = qv::WallClock::time_point(std::chrono::seconds(1'700'000'000));
    const auto session = ExplorerWindowLayout::session(tabs, savedAt);
    EXPECT_EQ(session.savedAt, savedAt);
    ASSERT_EQ(session.windows.size(), 5);
    const std::vector<std::tuple<QString, qint64, QRectF, bool>> want{
        {"/w1/a", 0, f2, false}, {"/w2/a", 1, f3, false}, {"/w1/b", 0, f2, true},
        {"/w2/b", 1, f3, false}, {"/w1/c", 0, f2, true},
    };
    for (qsizetype i = 0; i < 5; ++i) {
        const auto& w = session.windows[i];
        EXPECT_EQ(w.url, QUrl::fromLocalFile(std::get<0>(want[size_t(i)]))) << i;
        EXPECT_EQ(w.group, std::get<1>(want[size_t(i)])) << i;
        EXPECT_EQ(w.frame, std::get<2>(want[size_t(i)])) << i;
        EXPECT_EQ(w.isSelected, std::get<3>(want[size_t(i)])) << i;
        EXPECT_EQ(w.id, std::nullopt);
    }

    using Placement = ExplorerWindowLayout::Placement;
    const auto url = [](const char* path) { return QUrl::fromLocalFile(QString::fromLatin1(path)); };
    EXPECT_EQ(ExplorerWindowLayout::placements(session),
              (QList<Placement>{{{url("/w1/a"), url("/w1/b"), url("/w1/c")}, f2, 1},
                                {{url("/w2/a"), url("/w2/b")}, f3, std::nullopt}}));

    // Entries without a URL: a group of none is skipped, and the selection and frame skip them.
    qv::SatelliteWindowSession mixed;
    using W = qv::SatelliteWindowSession::Window;
    mixed.windows = {
        W{std::nullopt, f1, 0, false, {}}, W{std::nullopt, f2, 0, true, {}},
        W{std::nullopt, f3, 1, true, {}},  W{url("/x"), std::nullopt, 1, false, {}},
        W{url("/y"), f4, 1, true, {}},     W{url("/z"), std::nullopt, 2, false, {}},
    };
    EXPECT_EQ(ExplorerWindowLayout::placements(mixed),
              (QList<Placement>{{{url("/x"), url("/y")}, f3, 1}, {{url("/z")}, std::nullopt, std::nullopt}}));
}
