// Journeys of pasting what another program put on the clipboard: the built explorer driven through XTest, its
// window and alerts read through the accessibility bus, the files checked on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QUrl>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "ExplorerJourneySupport.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::journey {
namespace {

// A user cuts a file, goes into a folder and pastes after another program cut an address whose name holds a NUL
// byte right after the name of a real file: nothing moves, neither that file nor the one the user cut, and the
// explorer says that the address is not a file.
TEST(ExplorerPasteJourney, anAddressThatIsNoFileMovesNothingAndIsNamed)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    const QString origin = journey.home() + QStringLiteral("/origem");
    const QString destination = origin + QStringLiteral("/destino");
    ASSERT_TRUE(QDir().mkpath(destination));
    const QString target = origin + QStringLiteral("/y2");
    const QString cut = origin + QStringLiteral("/cortada ç");
    for (const QString& path : {target, cut}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {origin})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("origem"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    Accessible row;
    ASSERT_TRUE(journey.waitFor([&] {
        row = listingRow(window, QStringLiteral("cortada ç"));
        return !row.isNull();
    })) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+x")));
    ASSERT_TRUE(journey.waitFor([&] {
        row = listingRow(window, QStringLiteral("destino"));
        return !row.isNull();
    })) << journey.describe();
    journey.display().doubleClick(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == QStringLiteral("destino"); })) << journey.describe();

    // Another program cuts the address.
    const QByteArray address = QUrl::fromLocalFile(target).toEncoded() + "%00zzz";
    QProcess other;
    other.setProcessEnvironment(journey.environment());
    // Its window stays unmapped, so that the keyboard stays with the explorer.
    other.start(CLIPOWNER_PATH, {QStringLiteral("--no-map"), QStringLiteral("--cut"), QString::fromLatin1(address)});
    const auto ended = qScopeGuard([&] {
        other.kill();
        other.waitForFinished();
    });
    QByteArray said;
    while (!said.startsWith("owner ") && other.waitForReadyRead(int(qv::test::Journey::kBound.count())))
        said += other.readAllStandardOutput();
    ASSERT_TRUE(said.startsWith("owner ")) << said.toStdString();

    // Paste is offered, as the command bar shows, once the folder's writability is known.
    ASSERT_TRUE(journey.waitFor([&] {
        const Accessible paste = window.find(QStringLiteral("push button"), L::text("explorer.menu.paste"));
        return paste.has(AccessibleState::enabled);
    })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+v")));
    const QString message = L::text("explorer.paste.notAFile").arg(QString::fromLatin1(address));
    Accessible alert;
    ASSERT_TRUE(journey.waitFor([&] {
        alert = journey.application().find([&](const Accessible& object) { return object.name() == message; });
        return !alert.isNull();
    })) << journey.describe();
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QFile::exists(cut));
    EXPECT_TRUE(QDir(destination).isEmpty());

    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    ASSERT_TRUE(journey.waitFor([&] { return !alert.has(AccessibleState::showing); })) << journey.describe();
    EXPECT_TRUE(QDir(destination).isEmpty());
}

// A user cuts a file, goes into a folder and pastes with the keyboard: the file moves there and the cut is used up,
// on the clipboard too, so Paste goes off; a paste that left the cut in place would move the file again after an
// undo brought it back.
TEST(ExplorerPasteJourney, aCutPastedWithTheKeyboardIsUsedUp)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    const QString origin = journey.home() + QStringLiteral("/origem");
    const QString destination = origin + QStringLiteral("/destino");
    ASSERT_TRUE(QDir().mkpath(destination));
    const QString cut = origin + QStringLiteral("/cortada ç");
    {
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {origin})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("origem"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const auto pasteOffered = [&] {
        return window.find(QStringLiteral("push button"), L::text("explorer.menu.paste")).has(AccessibleState::enabled);
    };

    Accessible row;
    ASSERT_TRUE(journey.waitFor([&] {
        row = listingRow(window, QStringLiteral("cortada ç"));
        return !row.isNull();
    })) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+x")));
    ASSERT_TRUE(journey.waitFor([&] {
        row = listingRow(window, QStringLiteral("destino"));
        return !row.isNull();
    })) << journey.describe();
    journey.display().doubleClick(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == QStringLiteral("destino"); })) << journey.describe();
    ASSERT_TRUE(journey.waitFor(pasteOffered)) << journey.describe();

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+v")));
    ASSERT_TRUE(journey.waitFor([&] { return !listingRow(window, QStringLiteral("cortada ç")).isNull(); }))
        << journey.describe();
    EXPECT_TRUE(QFile::exists(destination + QStringLiteral("/cortada ç")));
    EXPECT_FALSE(QFile::exists(cut));
    EXPECT_TRUE(journey.waitFor([&] { return !pasteOffered(); })) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::explorerapp::journey
