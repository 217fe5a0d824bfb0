// An X server without XFixes announces no owner change: the selection reader finds them by asking for the owner and
// its TIMESTAMP, and the watcher's timer reads its counter.

#include <memory>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Clipboard/PasteboardWatcher.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "PrivateServer.h"

namespace qv::clipboard {
namespace polling {

using namespace std::chrono_literals;
using qv::test::waitUntil;
using test::PrivateOwner;
using test::ServerWithout;

TEST(OwnerPollingTest, WithoutXFixesEveryCopyIsFoundByAskingAndReadAtTheTimersTick)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    ServerWithout server(QStringLiteral("XFIXES"));
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
    const std::shared_ptr<SystemPasteboardReader> reader = test::startReaderOn(server);
    ASSERT_TRUE(reader);

    PasteboardWatcher watcher(reader, 50ms, [] { return QDateTime::currentDateTimeUtc(); });
    QStringList texts;
    QObject::connect(&watcher, &PasteboardWatcher::captured, [&](const ClipboardItem& i) {
        const auto* text = std::get_if<payload::Text>(&i.payload());
        texts.append(text ? text->text : QString());
    });
    watcher.start();
    EXPECT_FALSE(watcher.isAnnounced());

    // One owner: this server (Xvfb without XFixes) fails as soon as a selection's owner is replaced or closes while
    // another client is connected. Each step waits for the one before to be seen: the test is about finding
    // changes, not pace.
    PrivateOwner owner(server.display(),
                      {QStringLiteral("--text"), QStringLiteral("stamped ünï"), QStringLiteral("--timestamp")});
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(waitUntil([&] { return texts.size() == 1; }));
    EXPECT_EQ(reader->changeCount(), 1);
    // A copy in the same window is known by its later TIMESTAMP alone.
    ASSERT_TRUE(owner.retake());
    ASSERT_TRUE(waitUntil([&] { return texts.size() == 2; }));
    EXPECT_EQ(reader->changeCount(), 2);
    // Nothing more while nothing changes.
    for (int i = 0; i < 10; ++i) {
        QSignalSpy ticks(&watcher, &PasteboardWatcher::ticked);
        ASSERT_TRUE(ticks.wait(10000));
    }
    EXPECT_EQ(reader->changeCount(), 2);

    EXPECT_EQ(texts, (QStringList{QStringLiteral("stamped ünï"), QStringLiteral("stamped ünï")}));
    EXPECT_EQ(watcher.missedChanges(), 0);
}

}  // namespace polling
}  // namespace qv::clipboard
