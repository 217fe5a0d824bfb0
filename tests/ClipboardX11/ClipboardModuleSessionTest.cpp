#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "Clipboard/ClipboardItem.h"
#include "Clipboard/ClipboardSettings.h"
#include "ClipboardModuleFixture.h"
#include "ClipboardX11/ClipboardPane.h"
#include "Common/PrivateBus.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"
#include "SessionTools.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;

using qv::test::waitUntil;
using test::keyOf;
using test::Lines;
using test::movePointer;
using test::run;
using test::xdotool;

/// xclip serves the copy from a background process of its own until another owner takes the clipboard.
bool xclip(const QString& text)
{
    return !run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")}, text.toUtf8())
                .isEmpty();
}

QStringList historyKeys(const QJsonObject& line)
{
    QStringList keys;
    for (const QJsonValue& item : line.value(u"history").toArray())
        keys.append(item.toObject().value(u"key").toString());
    return keys;
}

QRect geometryOf(const QJsonObject& line)
{
    const QJsonArray g = line.value(u"geometry").toArray();
    return QRect(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
}

/// The names of a process's threads.
QStringList threadNames(qint64 pid)
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    return names;
}

class ClipboardModuleSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
        m_service = windowkit::X11WindowService::create(windowkit::PixelScale(1.0));
        ASSERT_TRUE(m_service);
        m_text = std::make_unique<Lines>(TEXTWIN_PATH, QStringList{});
        ASSERT_TRUE(waitUntil([&] { return m_text->textWindow() != 0; }));
        ASSERT_TRUE(xdotool(QStringLiteral("windowactivate --sync %1").arg(m_text->textWindow())));
        ASSERT_TRUE(waitUntil([&] { return activeIsText() && m_text->has("focus-in"); }));
    }
    void TearDown() override { (void)xdotool(QStringLiteral("keyup ctrl keyup alt keyup shift mouseup 1")); }

    bool activeIsText()
    {
        const auto focused = m_service->focusedWindow();
        return focused && focused->handle.id == m_text->textWindow();
    }

    void startModule(const ClipboardSettings& settings = {})
    {
        const QString json =
            QString::fromUtf8(QJsonDocument(settings.toJson().toObject()).toJson(QJsonDocument::Compact));
        m_live = std::make_unique<Lines>(QVCTL_PATH, QStringList{QStringLiteral("clipboard"), QStringLiteral("live"),
                                                                 QStringLiteral("--settings"), json});
        ASSERT_TRUE(m_live->next(QStringLiteral("running"), 0));
    }

    /// Copies the texts with xclip, one at a time, each seen by the module before the next.
    void copy(const QStringList& texts)
    {
        for (const QString& text : texts) {
            ASSERT_TRUE(xclip(text));
            ASSERT_TRUE(waitUntil([&] {
                const auto lines = m_live->objectsWith(QStringLiteral("history"));
                return !lines.isEmpty() && historyKeys(lines.last()).value(0) == keyOf(text);
            })) << text.toStdString();
        }
    }

    QStringList lastHistory()
    {
        const auto lines = m_live->objectsWith(QStringLiteral("history"));
        return lines.isEmpty() ? QStringList() : historyKeys(lines.last());
    }

    /// Presses the hot key and waits for the panel's next line; answers it.
    std::optional<QJsonObject> pressHotkey()
    {
        const qsizetype seen = m_live->objectsWith(QStringLiteral("panel")).size();
        if (!xdotool(QStringLiteral("key ctrl+alt+v")))
            return std::nullopt;
        return m_live->next(QStringLiteral("panel"), seen);
    }

    std::unique_ptr<windowkit::X11WindowService> m_service;
    std::unique_ptr<Lines> m_text;
    std::unique_ptr<Lines> m_live;
};

TEST_F(ClipboardModuleSessionTest, CopiesArePastedIntoTheWindowInFrontThroughTheHotKey)
{
    startModule();
    copy({QStringLiteral("alpha one"), QStringLiteral("beta two"), QStringLiteral("gamma three")});
    EXPECT_EQ(lastHistory(), (QStringList{keyOf(QStringLiteral("gamma three")), keyOf(QStringLiteral("beta two")),
                                          keyOf(QStringLiteral("alpha one"))}));

    const QPoint pointer(300, 300);
    ASSERT_TRUE(movePointer(pointer));
    const auto shown = pressHotkey();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->value(u"panel").toString(), QStringLiteral("shown"));
    EXPECT_EQ(geometryOf(*shown).topLeft(), pointer) << "at the pointer: no position is remembered yet";
    EXPECT_TRUE(activeIsText()) << "the panel activates nothing";

    // Typing narrows the list; Return pastes the one left into the text window. Keys typed before the panel holds
    // the keyboard still go to the window in front.
    ASSERT_TRUE(waitUntil([&] { return !m_live->objectsWith(QStringLiteral("keyboard")).isEmpty(); }));
    const qsizetype performedBefore = m_live->objectsWith(QStringLiteral("performed")).size();
    ASSERT_TRUE(xdotool(QStringLiteral("type beta")));
    ASSERT_TRUE(xdotool(QStringLiteral("key Return")));
    const auto performed = m_live->next(QStringLiteral("performed"), performedBefore);
    ASSERT_TRUE(performed);
    EXPECT_TRUE(performed->value(u"performed").toObject().value(u"pasted").toBool());
    EXPECT_EQ(m_live->objectsWith(QStringLiteral("panel")).last().value(u"panel").toString(), QStringLiteral("hidden"));
    EXPECT_TRUE(waitUntil([&] { return m_text->has(R"(text "beta two")"); })) << m_text->lines().join('\n').constData();
    EXPECT_EQ(lastHistory().size(), 3) << "the module's own copy is not recorded again";

    // The hot key closes an open panel.
    ASSERT_EQ(pressHotkey()->value(u"panel").toString(), QStringLiteral("shown"));
    ASSERT_EQ(pressHotkey()->value(u"panel").toString(), QStringLiteral("hidden"));
}

TEST_F(ClipboardModuleSessionTest, AMovedPanelOpensWhereItWasLeft)
{
    startModule();
    copy({QStringLiteral("moved")});
    ASSERT_TRUE(movePointer({200, 200}));
    const auto shown = pressHotkey();
    ASSERT_TRUE(shown);
    const QRect first = geometryOf(*shown);
    const QPoint grab(first.x() + 100, first.y() + 10);
    ASSERT_TRUE(movePointer(grab));
    ASSERT_TRUE(xdotool(QStringLiteral("mousedown 1")));
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(movePointer(grab + QPoint(30 * step, 20 * step)));
    ASSERT_TRUE(xdotool(QStringLiteral("mouseup 1")));
    // The move is reported once the panel has been still a moment; closing reports a pending one at once.
    ASSERT_EQ(pressHotkey()->value(u"panel").toString(), QStringLiteral("hidden"));
    ASSERT_TRUE(movePointer({900, 600}));
    const auto again = pressHotkey();
    ASSERT_TRUE(again);
    EXPECT_EQ(geometryOf(*again).topLeft(), first.topLeft() + QPoint(150, 100));
}

TEST_F(ClipboardModuleSessionTest, AStoppedModuleKeepsNoReaderThread)
{
    startModule();
    copy({QStringLiteral("before stop")});
    const auto readerThreads = [&] {
        const QStringList names = threadNames(m_live->pid());
        return std::count_if(names.begin(), names.end(),
                             [](const QString& n) { return n.startsWith(QLatin1String("app.quorvelle.c")); });
    };
    EXPECT_GE(readerThreads(), 1);
    m_live->tell("stop");
    ASSERT_TRUE(m_live->next(QStringLiteral("running"), 1));
    EXPECT_FALSE(m_live->objectsWith(QStringLiteral("running")).last().value(u"running").toBool());
    EXPECT_TRUE(waitUntil([&] { return readerThreads() == 0; }));
    EXPECT_TRUE(lastHistory().isEmpty());
    const qsizetype panels = m_live->objectsWith(QStringLiteral("panel")).size();
    ASSERT_TRUE(xdotool(QStringLiteral("key ctrl+alt+v")));
    m_live->tell("start");
    ASSERT_TRUE(m_live->next(QStringLiteral("running"), 2));
    EXPECT_EQ(m_live->objectsWith(QStringLiteral("panel")).size(), panels) << "the hot key did nothing while stopped";
    copy({QStringLiteral("after start")});
}

TEST_F(ClipboardModuleSessionTest, AnotherHolderOfTheHotKeyLeavesCopiesRecorded)
{
    const QString binding =
        QString::fromUtf8(QJsonDocument(ClipboardSettings::defaultHotkey().toJson()).toJson(QJsonDocument::Compact));
    QProcess holder;
    holder.start(QVCTL_PATH,
                 {QStringLiteral("hotkey"), QStringLiteral("listen"), QStringLiteral("other/open"), binding});
    QByteArray told;
    ASSERT_TRUE(waitUntil([&] {
        told += holder.readAllStandardError();
        return told.contains("listening");
    }));
    startModule();
    const auto error = m_live->next(QStringLiteral("hotkeyError"), 0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->value(u"hotkeyError").toString(), QStringLiteral("registrationFailed(10)"));
    copy({QStringLiteral("still recorded")});
    holder.kill();
    holder.waitForFinished(5000);
}

TEST_F(ClipboardModuleSessionTest, ScreenLockEmptiesTheHistoryAndHidesThePanelWhenAsked)
{
    QString problem;
    ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
    QProcess saver;
    saver.start(QV_FAKE_SCREENSAVER_PATH, QStringList{});
    const auto expect = [&saver](const QByteArray& line) {
        return waitUntil([&] { return saver.canReadLine() || (saver.waitForReadyRead(10) && saver.canReadLine()); })
               && saver.readLine().trimmed() == line;
    };
    ASSERT_TRUE(expect("ready"));

    ClipboardSettings settings;
    settings.clearsOnScreenLock = true;
    startModule(settings);
    copy({QStringLiteral("secret one"), QStringLiteral("secret two")});
    ASSERT_EQ(pressHotkey()->value(u"panel").toString(), QStringLiteral("shown"));
    saver.write("active true\n");
    ASSERT_TRUE(expect("sent"));
    EXPECT_TRUE(waitUntil([&] { return lastHistory().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] {
        return m_live->objectsWith(QStringLiteral("panel")).last().value(u"panel").toString()
               == QStringLiteral("hidden");
    }));
    saver.closeWriteChannel();
    if (!saver.waitForFinished(5000))
        saver.kill();
}

TEST_F(ClipboardModuleSessionTest, APictureOfThePreferencesPage)
{
    L::setPreferredLanguage(QStringLiteral("en"));
    test::ModuleFixture fixture;
    ClipboardSettings settings;
    settings.excludedBundleIDs = {QStringLiteral("org.example.Passwords")};
    ASSERT_TRUE(fixture.settings().save(settings, ClipboardSettings::key()));
    fixture.build();
    ASSERT_TRUE(fixture.module->start());
    fixture.copyText(QStringLiteral("shown in the usage line"));
    std::unique_ptr<QWidget> pane(fixture.module->makePreferencesPane(ModulePaneContext{}, nullptr));
    pane->setWindowTitle(L::string(QStringLiteral("module.clipboard.name")));
    pane->resize(pane->sizeHint().expandedTo(QSize(560, 0)));
    pane->show();
    ASSERT_TRUE(waitUntil([&] { return pane->isVisible() && pane->windowHandle()->isExposed(); }));
    const QString folder = qv::test::buildPath(u"test-artifacts");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/clipboard-pane.png");
    QFile::remove(path);
    ASSERT_TRUE(pane->grab().save(path));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QImage(path).size(), pane->size() * pane->devicePixelRatio());
}

}  // namespace
}  // namespace qv::clipboard
