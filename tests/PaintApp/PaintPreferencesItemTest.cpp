// The app menu's preferences item: the agent is asked for the paint pane, or the user is told why not.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Common/WaitUntil.h"
#include "PaintApp/PaintAppDelegate.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCoreUI/SuitePreferencesOpener.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "QvTestPaths.h"

using namespace qv;
using namespace std::chrono_literals;
using paintapp::PaintAppDelegate;

namespace {

using qv::test::waitUntil;

class PaintPreferencesItemTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", qv::FileNameCodec::encode(root.filePath(QStringLiteral("runtime"))));
        qputenv("QV_STUB_AGENT_NAME", agentName.toUtf8());
        qputenv("QV_STUB_AGENT_LOG", qv::FileNameCodec::encode(root.filePath(QStringLiteral("agent.log"))));
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
    }
    void TearDown() override
    {
        delegate.reset();
        WindowFrames::setStore(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (SuiteBus::isRunning(agentName)) {
            bool quit = false;
            SuiteBus::quit(agentName, 10s, qApp, [&](bool vanished) { quit = vanished; });
            EXPECT_TRUE(waitUntil([&] { return quit; }));
        }
    }

    /// The delegate over the production opener's handling, with the agent at `agentPath`.
    QAction* preferencesItem(const QString& agentPath)
    {
        SuitePreferencesOpener::Environment opening;
        PreferencesRequest::Environment request;
        request.agentBundleID = agentName;
        request.agentPath = agentPath;
        opening.request = request;
        opening.alert = [this](QWidget*, const QString& title, const QString& informative, const QString& button) {
            shown << title << informative << button;
        };
        PaintAppDelegate::Environment environment;
        environment.preferences = std::make_shared<InProcessPreferences>();
        environment.requestPreferencesPane =
            [opener = SuitePreferencesOpener(PaintAppDelegate::preferencesTexts(), opening)](
                const QString& pane, QPointer<QWidget> window) { opener.open(pane, window); };
        delegate = std::make_unique<PaintAppDelegate>(std::move(environment));
        QSignalSpy loaded(delegate.get(), &PaintAppDelegate::preferencesLoaded);
        delegate->loadPreferences();
        EXPECT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }));
        for (QMenu* menu : delegate->menus())
            for (QAction* action : menu->actions())
                if (action->objectName() == QLatin1String("paint.menu.preferences"))
                    return action;
        ADD_FAILURE() << "no preferences item";
        return nullptr;
    }

    QStringList agentEvents() const
    {
        QFile log(root.filePath(QStringLiteral("agent.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    const QString agentName = QStringLiteral("app.quorvelle.test.paintprefs%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir root;
    std::unique_ptr<PaintAppDelegate> delegate;
    QStringList shown;
};

}  // namespace

TEST_F(PaintPreferencesItemTest, AsksTheAgentForThePaintPaneStartedOrRunning)
{
    ASSERT_TRUE(SessionKeychain::rotate());
    QAction* item = preferencesItem(QV_STUB_AGENT_PATH);
    ASSERT_NE(item, nullptr);
    item->trigger();  // not running: started, then asked
    ASSERT_TRUE(waitUntil([&] { return agentEvents().count(QStringLiteral("pane paint")) == 1; }))
        << qPrintable(agentEvents().join(u' '));
    item->trigger();  // running: asked at once
    ASSERT_TRUE(waitUntil([&] { return agentEvents().count(QStringLiteral("pane paint")) == 2; }))
        << qPrintable(agentEvents().join(u' '));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PaintPreferencesItemTest, NoAgentGivesTheMissingAlertInPaintsWords)
{
    QAction* item = preferencesItem(root.filePath(QStringLiteral("nowhere/quorvelle")));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(shown, (QStringList{L::string(QStringLiteral("paint.alert.rerurMissing.title")),
                                  L::string(QStringLiteral("paint.alert.rerurMissing.message")),
                                  L::string(QStringLiteral("paint.dialog.ok"))}));
}
