#pragma once

// What the explorer's journeys share: the built explorer started on a folder, its window, and an item of its details
// list chosen with the pointer; its tabs, menus and rows as the accessibility bus shows them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "Common/Journey.h"
#include "Common/PopupMenuWatch.h"
#include "Common/JourneyFocus.h"
#include "Common/SessionDisplay.h"
#include "ExplorerCore/ByteCountText.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::test {

/// Files and folders named by bytes inside one folder of the journey's home. Qt's clean-up of the home cannot name
/// an item whose name is not UTF-8: these are removed here.
class ByteNames {
public:
    explicit ByteNames(const QString& folder) : m_folder(FileNameCodec::encode(folder)) {}
    ByteNames(const ByteNames&) = delete;
    ByteNames& operator=(const ByteNames&) = delete;
    ~ByteNames()
    {
        for (auto it = m_made.crbegin(); it != m_made.crend(); ++it)
            (void)(it->second ? ::rmdir(it->first.constData()) : ::unlink(it->first.constData()));
    }

    [[nodiscard]] bool file(const QByteArray& name, qint64 bytes)
    {
        const QByteArray path = m_folder + '/' + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        m_made.emplace_back(path, false);
        const bool sized = ::ftruncate(fd, bytes) == 0;
        ::close(fd);
        return sized;
    }
    [[nodiscard]] bool folder(const QByteArray& name)
    {
        const QByteArray path = m_folder + '/' + name;
        if (::mkdir(path.constData(), 0755) != 0)
            return false;
        m_made.emplace_back(path, true);
        return true;
    }

private:
    QByteArray m_folder;
    std::vector<std::pair<QByteArray, bool>> m_made;
};

/// A file of a journey's fixtures, its folders made; executable on request.
[[nodiscard]] inline bool writeJourneyFile(const QString& path, const QByteArray& contents, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

/// The user's own program for plain text, their default for the type in the journey's folders. Once it ran, the
/// file returned holds the path it was given, as bytes. `desktopLines` end its desktop entry ("Terminal=true\n").
/// None when the fixture could not be written.
[[nodiscard]] inline std::optional<QString> installTextViewer(qv::test::Journey& journey,
                                                              const QByteArray& desktopLines = {})
{
    const QString root = journey.folders().root();
    const QString viewed = root + QStringLiteral("/visto");
    const QByteArray viewer = FileNameCodec::encode(QString(root + QStringLiteral("/visor")));
    if (!writeJourneyFile(FileNameCodec::decode(viewer),
                          "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" '"
                              + FileNameCodec::encode(viewed) + "'\n",
                          true)
        || !writeJourneyFile(journey.folders().data() + QStringLiteral("/applications/journey-viewer.desktop"),
                             "[Desktop Entry]\nType=Application\nName=Visor\nExec=" + viewer
                                 + " %f\nMimeType=text/plain;\n" + desktopLines)
        || !writeJourneyFile(journey.folders().config() + QStringLiteral("/mimeapps.list"),
                             "[Default Applications]\ntext/plain=journey-viewer.desktop\n"))
        return std::nullopt;
    return viewed;
}

/// The folder "Seleção" of the journey's home with three files: "ficheiro-ç.txt" of 100 bytes, "linha\ndois.txt"
/// of 200 and "caf\xe9.txt" (not UTF-8, shown "caf\uFFFD.txt") of 300.
class SelectionFolder {
public:
    static inline const QString title = QStringLiteral("Seleção");

    explicit SelectionFolder(const QString& home)
        : m_path(home + u'/' + title), m_names((QDir().mkpath(m_path), m_path))
    {
    }

    /// Makes the three files; false when one could not be made.
    [[nodiscard]] bool make()
    {
        return m_names.file(QStringLiteral("ficheiro-ç.txt").toUtf8(), 100) && m_names.file("linha\ndois.txt", 200)
               && m_names.file("caf\xe9.txt", 300);
    }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    ByteNames m_names;
};

/// The status line's words for a selection of `count` items of `bytes` in all, in the explorer's language.
inline QString selectionStatus(qint64 count, qint64 bytes)
{
    return L::count(QStringLiteral("explorer.status.selected"), count, L::locale())
        .arg(explorer::ByteCountText::text(bytes, L::locale()));
}

/// The arguments that have /bin/sh start `program` with `path` as its one argument, exactly as these bytes: a test's
/// own process arguments are text, which cannot carry bytes that are not UTF-8. The shell execs the program, so it
/// keeps the shell's process.
inline QStringList byteArgumentsVia(const QString& program, const QByteArray& path)
{
    QString escaped;
    for (const char byte : path)
        escaped += QStringLiteral("\\0%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    return {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf '%b' \"$1\")\""), program, escaped};
}

/// This computer as the path bar's first crumb and the window's title name it: after the machine.
inline QString thisComputerTitle()
{
    QString machine = QSysInfo::machineHostName();
    if (machine.endsWith(QStringLiteral(".local")))
        machine.chop(6);
    return machine.isEmpty() ? L::text("explorer.tree.thisComputer") : machine;
}

/// A journey run in one of the explorer's two languages.
struct LanguageCase {
    const char* language;
    /// LANG and LANGUAGE of the explorer, so that it speaks `language`.
    const char* lang;
    const char* languageList;

    /// Has the journey's explorer speak `language`: its own locale variables, nothing that would override them.
    void apply(qv::test::Journey& journey) const
    {
        journey.environment().remove(QStringLiteral("LC_ALL"));
        journey.environment().remove(QStringLiteral("LC_MESSAGES"));
        journey.environment().insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
        journey.environment().insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(languageList));
    }
};

inline void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << c.language;
}

/// Both languages, for INSTANTIATE_TEST_SUITE_P.
inline auto bothLanguages()
{
    return ::testing::Values(LanguageCase{"en", "en_US.UTF-8", "en"}, LanguageCase{"pt-BR", "pt_BR.UTF-8", "pt_BR"});
}

using qv::test::FocusedObjects;

class ExplorerJourney : public ::testing::Test {
protected:
    void SetUp() override { QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed()); }

    /// Starts the explorer at `folder` and waits for its window, titled `title`.
    void open(const QString& folder, const QString& title)
    {
        ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
        window = journey.waitForWindow(title);
        ASSERT_FALSE(window.isNull()) << journey.describe();
    }

    /// The details list's row (its name cell) of the item named `name`, once listed; null after the bound.
    qv::test::Accessible listed(const QString& name)
    {
        const qv::test::Accessible listing = journey.waitFor(
            window, [](const qv::test::Accessible& a) { return a.name() == L::text("explorer.list.accessibleName"); });
        return journey.waitFor(listing, QStringLiteral("tree item"), name);
    }

    /// A small text file named `name` in the home folder, the explorer opened there and the file's row clicked
    /// until it is selected.
    void selectNewFile(const QString& name)
    {
        {
            QFile file(journey.home() + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("texto\n");
        }
        open(journey.home(), QStringLiteral("home"));
        if (::testing::Test::HasFatalFailure())
            return;
        const qv::test::Accessible row = listed(name);
        ASSERT_FALSE(row.isNull()) << journey.describe();
        journey.display().click(row.center());
        ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); }))
            << journey.describe();
    }

    qv::test::Journey journey;
    qv::test::Accessible window;
};

}  // namespace qv::explorerapp::test

namespace qv::explorerapp::journey {

using qv::test::Accessible;
using qv::test::AccessibleState;

/// The tabs of the window's tab bar while the bar shows; none while it is hidden.
inline QList<Accessible> shownTabs(const Accessible& window)
{
    // Qt names a tab bar after its current tab: the window has one.
    const Accessible bar = window.find([](const Accessible& object) { return object.role() == u"page tab list"; });
    QList<Accessible> tabs;
    if (bar.isNull() || !bar.has(AccessibleState::showing))
        return tabs;
    for (const Accessible& child : bar.children())
        if (child.role() == QStringLiteral("page tab"))
            tabs.append(child);
    return tabs;
}

/// A row (its name cell) of the window's details list with that name, never one of the folder tree's; null while
/// there is none.
inline Accessible listingRow(const Accessible& window, const QString& name)
{
    const Accessible listing =
        window.find([](const Accessible& object) { return object.name() == L::text("explorer.list.accessibleName"); });
    return listing.isNull() ? Accessible() : listing.find(QStringLiteral("tree item"), name);
}

/// A title of the window's menu bar ("explorer.menu.file", "explorer.menu.window"...).
inline Accessible menuTitle(const Accessible& window, const char* key)
{
    const Accessible bar = window.find([](const Accessible& object) { return object.role() == u"menu bar"; });
    return bar.isNull() ? Accessible() : bar.find(QStringLiteral("menu item"), L::text(key));
}

/// The menu a title opens, while it shows; null while it is closed.
inline Accessible shownMenu(const Accessible& title)
{
    const Accessible menu = title.find([](const Accessible& object) { return object.role() == u"popup menu"; });
    return !menu.isNull() && menu.has(AccessibleState::showing) ? menu : Accessible();
}

using qv::test::PopupMenuWatch;

/// The program's windows (its application's children) with that title.
inline QList<Accessible> windowsTitled(qv::test::Journey& journey, const QString& title)
{
    QList<Accessible> windows;
    for (const Accessible& window : journey.application().children())
        if (window.name() == title)
            windows.append(window);
    return windows;
}

}  // namespace qv::explorerapp::journey
