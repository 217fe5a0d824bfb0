#include <QSet>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/Json.h"
#include "Switcher/EntryFilter.h"
#include "Switcher/SwitcherEntry.h"
#include "SwitcherPrinters.h"
#include "WindowKit/FakeWindowEnvironment.h"
#include "WindowKit/WindowGroupSnapshot.h"

using namespace qv::switcher;
using qv::windowkit::FakeWindowEnvironment;
using qv::windowkit::RegisteredWindow;
using qv::windowkit::WindowGroupSnapshot;
using qv::windowkit::WindowHandle;

namespace {

const EntryFilterOptions kDefaults{.includesHiddenApps = false, .includesMinimized = true};
const EntryFilterOptions kHiddenNotMinimized{.includesHiddenApps = true, .includesMinimized = false};
const EntryFilterOptions kEverything{.includesHiddenApps = true, .includesMinimized = true};

/// A normal window as the X11 service reports it: a number, an element token and the standard subrole.
RegisteredWindow window(quint32 number, qint32 pid = 100, const QString& bundleID = QStringLiteral("org.example.a"),
                        const QString& appName = QStringLiteral("A"))
{
    RegisteredWindow w;
    w.handle = WindowHandle(number, pid, number);
    w.title = QStringLiteral("janela %1").arg(number);
    w.appName = appName;
    w.appBundleID = bundleID;
    w.frame = QRectF(100.0 * number, 100, 400, 300);
    w.isResizable = true;
    w.isOnCurrentSpace = true;
    w.subrole = QString(RegisteredWindow::standardWindowSubrole);
    return w;
}

QList<SwitcherEntry> windowEntries(const QList<RegisteredWindow>& windows)
{
    QList<SwitcherEntry> entries;
    for (const auto& w : windows)
        entries.append({SwitcherEntry::Window{w}});
    return entries;
}

SwitcherEntry group(int id, const QString& layout, const QList<RegisteredWindow>& members)
{
    return {SwitcherEntry::Group{id, layout, members}};
}

SwitcherEntry application(const char* bundleID, const char* name, qsizetype count)
{
    return {SwitcherEntry::Application{QString::fromLatin1(bundleID), QString::fromUtf8(name), count}};
}

WindowGroupSnapshot snapshot(int id, QList<quint32> numbers)
{
    return {id, QStringLiteral("layout-%1").arg(id), numbers, QRectF(0, 25, 1440, 875)};
}

}  // namespace

TEST(EntryFilterTest, Eligibility)
{
    struct Case {
        const char* name;
        std::function<void(RegisteredWindow&)> change;
        EntryFilterOptions options;
        bool qualifies;
    };
    const auto none = [](RegisteredWindow&) {};
    const auto minimized = [](RegisteredWindow& w) { w.isMinimized = true; };
    const auto hidden = [](RegisteredWindow& w) { w.isHiddenApp = true; };
    const Case cases[] = {
        {"standard window", none, kDefaults, true},
        {"dialog", [](RegisteredWindow& w) { w.subrole = QStringLiteral("AXDialog"); }, kEverything, false},
        {"no subrole, known only from the window list",
         [](RegisteredWindow& w) {
             w.subrole.reset();
             w.handle.axToken = WindowHandle::noAXElement;
         },
         kDefaults, true},
        {"no subrole, with an element", [](RegisteredWindow& w) { w.subrole.reset(); }, kEverything, false},
        {"minimised, minimised ones listed", minimized, kDefaults, true},
        {"minimised, minimised ones not listed", minimized, kHiddenNotMinimized, false},
        {"hidden application, hidden ones not listed", hidden, kDefaults, false},
        {"hidden application, hidden ones listed", hidden, kHiddenNotMinimized, true},
        {"minimised window of a hidden application",
         [](RegisteredWindow& w) {
             w.isMinimized = true;
             w.isHiddenApp = true;
         },
         kEverything, true},
        {"on another Space", [](RegisteredWindow& w) { w.isOnCurrentSpace = false; }, kDefaults, true},
        {"empty title", [](RegisteredWindow& w) { w.title.clear(); }, kDefaults, true},
        {"not resizable", [](RegisteredWindow& w) { w.isResizable = false; }, kDefaults, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisteredWindow subject = window(2);
        c.change(subject);
        const QList<RegisteredWindow> list{window(1, 200), subject, window(3, 300)};
        const QList<RegisteredWindow> expected =
            c.qualifies ? list : QList<RegisteredWindow>{window(1, 200), window(3, 300)};
        EXPECT_EQ(EntryFilter::eligible(list, c.options), expected);
    }
}

TEST(EntryFilterTest, AuxiliaryBandsAreLeftOut)
{
    const RegisteredWindow main = window(1);
    RegisteredWindow band = window(2);
    band.title = QStringLiteral("  ");
    band.frame = QRectF(main.frame.left() + 1, main.frame.top(), main.frame.width() - 1, 40);
    RegisteredWindow otherProcess = band;
    otherProcess.handle = WindowHandle(3, 999, 3);

    EXPECT_EQ(EntryFilter::eligible({band, main}, kDefaults), QList<RegisteredWindow>{main});
    EXPECT_EQ(EntryFilter::eligible({band, main, otherProcess}, kDefaults),
              (QList<RegisteredWindow>{main, otherProcess}));
}

TEST(EntryFilterTest, Applications)
{
    struct Case {
        const char* name;
        QList<RegisteredWindow> windows;
        EntryFilterOptions options;
        QList<SwitcherEntry> expected;
    };
    const auto b = [](quint32 n) { return window(n, 200, QStringLiteral("org.example.b"), QStringLiteral("B")); };
    const auto a = [](quint32 n, const char* name) {
        return window(n, 100, QStringLiteral("org.example.a"), QString::fromUtf8(name));
    };
    RegisteredWindow noBundle = window(9, 300, QString(), QStringLiteral("Sem nome"));
    RegisteredWindow minimizedB = b(5);
    minimizedB.isMinimized = true;
    RegisteredWindow hiddenA = a(6, "A");
    hiddenA.isHiddenApp = true;
    const Case cases[] = {
        {"each at its most recent window, named after it",
         {b(1), a(2, "A primeiro"), a(3, "A segundo"), a(4, "A terceiro")},
         kDefaults,
         {application("org.example.b", "B", 1), application("org.example.a", "A primeiro", 3)}},
        {"no bundle identifier: neither named nor counted",
         {noBundle, a(2, "A"), b(1)},
         kDefaults,
         {application("org.example.a", "A", 1), application("org.example.b", "B", 1)}},
        {"minimised windows count when listed", {minimizedB, b(1)}, kDefaults, {application("org.example.b", "B", 2)}},
        {"minimised windows do not count otherwise",
         {minimizedB, b(1)},
         kHiddenNotMinimized,
         {application("org.example.b", "B", 1)}},
        {"hidden applications are left out", {hiddenA, b(1)}, kDefaults, {application("org.example.b", "B", 1)}},
        {"hidden applications listed when asked",
         {hiddenA, b(1)},
         kHiddenNotMinimized,
         {application("org.example.a", "A", 1), application("org.example.b", "B", 1)}},
        {"no windows", {}, kDefaults, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EntryFilter::applications(c.windows, c.options), c.expected);
    }
    // The window without a bundle identifier still stands in the windows mode.
    EXPECT_EQ(SwitcherEntry::groupEntries({}, EntryFilter::eligible({noBundle, b(1)}, kDefaults)),
              windowEntries({noBundle, b(1)}));
}

TEST(EntryFilterTest, GroupEntries)
{
    struct Case {
        const char* name;
        QList<WindowGroupSnapshot> snapshots;
        QList<RegisteredWindow> windows;
        QList<SwitcherEntry> expected;
    };
    RegisteredWindow numberless = window(20);
    numberless.handle = WindowHandle(std::nullopt, 100, 20);
    RegisteredWindow seven = window(7);
    RegisteredWindow sevenAgain = window(7, 700);
    const Case cases[] = {
        {"no snapshots", {}, {window(3), window(1), window(2)}, windowEntries({window(3), window(1), window(2)})},
        {"a number in two snapshots belongs to the first; a group stands at its most recent member",
         {snapshot(1, {7, 9}), snapshot(2, {9, 11})},
         {window(11), window(9), window(7)},
         {group(2, QStringLiteral("layout-2"), {window(11)}),
          group(1, QStringLiteral("layout-1"), {window(7), window(9)})}},
        {"members in the snapshot's order, others as windows",
         {snapshot(1, {4, 2})},
         {window(1), window(2), window(3), window(4)},
         {windowEntries({window(1)})[0], group(1, QStringLiteral("layout-1"), {window(4), window(2)}),
          windowEntries({window(3)})[0]}},
        {"a snapshot none of whose members is listed has no entry",
         {snapshot(1, {40, 41}), snapshot(2, {2})},
         {window(1), window(2)},
         {windowEntries({window(1)})[0], group(2, QStringLiteral("layout-2"), {window(2)})}},
        {"a window without a number is its own entry",
         {snapshot(1, {20, 1})},
         {numberless, window(1)},
         {windowEntries({numberless})[0], group(1, QStringLiteral("layout-1"), {window(1)})}},
        {"of two windows with one number the first is the member",
         {snapshot(1, {7})},
         {seven, sevenAgain},
         {group(1, QStringLiteral("layout-1"), {seven})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SwitcherEntry::groupEntries(c.snapshots, c.windows), c.expected);
    }
}

TEST(EntryFilterTest, EntryIdentity)
{
    const RegisteredWindow w = window(3);
    RegisteredWindow renamed = w;
    renamed.title = QStringLiteral("outro título");
    const WindowHandle listOnly(3, 100);
    EXPECT_EQ(SwitcherEntry{SwitcherEntry::Window{w}}.id(), SwitcherEntry{SwitcherEntry::Window{renamed}}.id());
    EXPECT_EQ(application("org.example.a", "A", 1).id(),
              (EntryID{EntryID::Application{QStringLiteral("org.example.a")}}));
    EXPECT_EQ(group(3, QStringLiteral("x"), {}).id(), (EntryID{EntryID::Group{3}}));

    // Equal identities hash alike; case and payload both tell identities apart.
    const QSet<EntryID> ids{EntryID{EntryID::Window{w.handle}}, EntryID{EntryID::Window{listOnly}},
                            EntryID{EntryID::Application{QStringLiteral("3")}}, EntryID{EntryID::Group{3}}};
    EXPECT_EQ(ids.size(), 4);
    EXPECT_TRUE(ids.contains(SwitcherEntry{SwitcherEntry::Window{renamed}}.id()));
    EXPECT_FALSE(ids.contains(EntryID{EntryID::Group{4}}));
    EXPECT_EQ(qHash(EntryID{EntryID::Group{3}}, 17), qHash(group(3, QStringLiteral("y"), {window(1)}).id(), 17));
}

TEST(EntryFilterTest, OptionsCodedForm)
{
    struct Case {
        const char* json;
        std::optional<EntryFilterOptions> decoded;
    };
    const Case cases[] = {
        {R"({"includesHiddenApps":true,"includesMinimized":false})", kHiddenNotMinimized},
        {R"({"includesMinimized":true,"includesHiddenApps":false,"other":1})", kDefaults},
        {R"({"includesHiddenApps":true})", std::nullopt},
        {R"({"includesHiddenApps":true,"includesMinimized":1})", std::nullopt},
        {R"({"includesHiddenApps":null,"includesMinimized":true})", std::nullopt},
        {R"([true,false])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto decoded = qv::json::decodeBytes<EntryFilterOptions>(QByteArray(c.json));
        ASSERT_EQ(decoded.has_value(), c.decoded.has_value());
        if (decoded) {
            EXPECT_EQ(*decoded, *c.decoded);
        }
    }
    EXPECT_EQ(qv::json::encodeBytes(kHiddenNotMinimized),
              QByteArray(R"({"includesHiddenApps":true,"includesMinimized":false})"));
}

// The registry of a whole desktop, its windows given the subrole the X11 service reports for normal windows (the
// in-memory service reports none and an element token, which would make every window non-standard).
class EntryFilterDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop = env.addStandardDesktop();
        env.start();
    }

    QList<RegisteredWindow> registryWindows()
    {
        QList<RegisteredWindow> list = env.registry().windowsByRecentUse();
        for (RegisteredWindow& w : list)
            w.subrole = QString(RegisteredWindow::standardWindowSubrole);
        return list;
    }

    QStringList titles(const QList<SwitcherEntry>& entries) const
    {
        QStringList out;
        for (const SwitcherEntry& e : entries) {
            if (const auto* w = std::get_if<SwitcherEntry::Window>(&e.value))
                out.append(w->window.title);
            else if (const auto* g = std::get_if<SwitcherEntry::Group>(&e.value))
                out.append(QStringLiteral("group %1").arg(g->id));
            else
                out.append(std::get<SwitcherEntry::Application>(e.value).name);
        }
        return out;
    }

    QList<SwitcherEntry> windowsMode(const QList<WindowGroupSnapshot>& snapshots, const EntryFilterOptions& options)
    {
        return SwitcherEntry::groupEntries(snapshots, EntryFilter::eligible(registryWindows(), options));
    }

    FakeWindowEnvironment env;
    FakeWindowEnvironment::StandardDesktop desktop;
};

TEST_F(EntryFilterDesktopTest, BothModes)
{
    using D = FakeWindowEnvironment::StandardDesktop;
    const QStringList all{QStringLiteral("Início"), QStringLiteral("Relatório.txt"), QStringLiteral("Notas.txt"),
                          QStringLiteral("Terminal"), QStringLiteral("Caixa de entrada")};
    EXPECT_EQ(titles(windowsMode({}, kDefaults)), all);
    EXPECT_EQ(titles(windowsMode({}, kHiddenNotMinimized)), (QStringList{all[0], all[1], all[2], all[4]}));
    EXPECT_EQ(titles(EntryFilter::applications(registryWindows(), kDefaults)),
              (QStringList{QStringLiteral("Navegador"), QStringLiteral("Editor"), QStringLiteral("Terminal"),
                           QStringLiteral("Correio")}));
    EXPECT_EQ(EntryFilter::applications(registryWindows(), kDefaults)[1],
              application("org.example.editor", "Editor", 2));

    env.hideApp(D::editorPID);
    EXPECT_EQ(titles(windowsMode({}, kDefaults)), (QStringList{all[0], all[3], all[4]}));
    EXPECT_EQ(titles(windowsMode({}, kEverything)), all);
}

TEST_F(EntryFilterDesktopTest, SnapGroupTakesThePlaceOfItsMostRecentMember)
{
    const QList<WindowGroupSnapshot> snapshots{snapshot(5, {*desktop.editorNotes.id, *desktop.editorDocument.id})};
    EXPECT_EQ(titles(windowsMode(snapshots, kDefaults)),
              (QStringList{QStringLiteral("Início"), QStringLiteral("group 5"), QStringLiteral("Terminal"),
                           QStringLiteral("Caixa de entrada")}));

    env.focus(desktop.editorNotes);
    const QList<SwitcherEntry> entries = windowsMode(snapshots, kDefaults);
    ASSERT_EQ(titles(entries).value(0), QStringLiteral("group 5"));
    const auto& members = std::get<SwitcherEntry::Group>(entries[0].value).windows;
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0].title, QStringLiteral("Notas.txt"));
    EXPECT_EQ(members[1].title, QStringLiteral("Relatório.txt"));
}

TEST_F(EntryFilterDesktopTest, BandOfAWindowIsNotListed)
{
    using D = FakeWindowEnvironment::StandardDesktop;
    env.open({.frame = QRectF(100, 80, 800, 30),
              .title = QString(),
              .appName = QStringLiteral("Navegador"),
              .bundleID = QString(D::browserBundleID),
              .ownerPID = D::browserPID});
    EXPECT_EQ(registryWindows().size(), 6);
    EXPECT_EQ(titles(windowsMode({}, kDefaults)).size(), 5);
    EXPECT_EQ(EntryFilter::applications(registryWindows(), kDefaults)[0],
              application("org.example.browser", "Navegador", 1));
}
