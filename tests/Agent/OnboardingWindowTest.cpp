#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "Agent/AppModel.h"
#include "Agent/MigrationHeader.h"
#include "Agent/OnboardingWindow.h"
#include "Agent/Permissions.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/System/FakeSystemSettingController.h"
#include "QvTestPaths.h"
#include "WindowKit/FakeWindowService.h"
#include "WindowKit/ManualDelayScheduler.h"

namespace qv::test {
namespace {

using agent::OnboardingWindow;
using Status = OnboardingItemStatus;

OnboardingItem winItem(const QString& id, OnboardingItemKind kind, bool required = false,
                       const QString& module = OnboardingState::rerurModuleID)
{
    return OnboardingItem(id, module, std::move(kind), QStringLiteral("onboarding.accessibility.title"),
                          QStringLiteral("onboarding.accessibility.body"), required);
}

OnboardingItem winNotice(const QString& id, bool required = false)
{
    return winItem(id, onboardingkind::Notice{}, required);
}

OnboardingItem winPermission(const QString& id, PermissionKind kind, bool required = false,
                             const QString& module = OnboardingState::rerurModuleID)
{
    return winItem(id, onboardingkind::Permission{kind}, required, module);
}

/// An onboarding window over doubles, in English, shown on the test's display.
class OnboardingWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs widgets";
        L::setPreferredLanguage(QStringLiteral("en"));
        windows.setTrusted(true);
        agent::Permissions::setService(&windows);
        agent::Permissions::setFullDiskAccess(std::nullopt);
    }
    void TearDown() override
    {
        agent::Permissions::setService(nullptr);
        agent::Permissions::setFullDiskAccess(std::nullopt);
        L::setPreferredLanguage(std::nullopt);
    }
    OnboardingWindow& open(const QList<OnboardingItem>& items, const OnboardingStatuses& answers = {},
                           bool reopened = false)
    {
        OnboardingState state;
        state.items = items;
        for (const OnboardingItem& item : items)
            state.enabledModuleIDs.insert(item.moduleID);
        state.status = answers;
        state.mode = OnboardingState::Mode::review;
        agent::OnboardingModel::Environment env;
        env.loginItem.isEnabled = [] { return false; };
        env.loginItem.enable = []() -> Expected<void, QString> { return Unexpected(QStringLiteral("no folder")); };
        env.systemSettings = &settings;
        env.localize = [](const QString& key) { return L::string(key); };
        env.formatted = [](const QString& key, const QString& argument) { return L::string(key).arg(argument); };
        env.openSettings = [](const QString&) {};
        env.scheduler = &scheduler;
        window = std::make_unique<OnboardingWindow>(std::move(state), std::move(env), reopened, &model);
        window->show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return *window;
    }
    template <class W = QWidget>
    W* find(const QString& name) const
    {
        return window->window()->findChild<W*>(name);
    }
    QString text(const QString& name) const
    {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("(none)");
    }

    windowkit::FakeWindowService windows;
    FakeSystemSettingController settings;
    windowkit::ManualDelayScheduler scheduler;
    agent::AppModel model{RerurPreferences{}};
    std::unique_ptr<OnboardingWindow> window;
};

// A window of its own size with a title, not resizable, watching from its showing on.
TEST_F(OnboardingWindowTest, WindowHasItsSizeAndTitle)
{
    auto& w = open({winNotice(QStringLiteral("n"))}, {}, true);
    EXPECT_EQ(w.window()->windowTitle(), L::string(QStringLiteral("onboarding.title")));
    EXPECT_EQ(w.window()->size(), OnboardingWindow::contentSize);
    EXPECT_EQ(w.window()->minimumSize(), w.window()->maximumSize());
    EXPECT_FALSE(w.window()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.window()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.window()->windowFlags() & Qt::WindowCloseButtonHint);
    // Review mode changes the heading only.
    EXPECT_EQ(text(QStringLiteral("onboarding.heading")), L::string(QStringLiteral("onboarding.title.reopened")));
    EXPECT_TRUE(w.model().isPolling() || w.model().isObservingActivation());
    for (QWidget* control : w.window()->findChildren<QWidget*>()) {
        if (!qobject_cast<QPushButton*>(control) && !qobject_cast<QLabel*>(control))
            continue;
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_FALSE(control->objectName().isEmpty());
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
}

// Back is off on the first page; the last page has Finish instead of Next, enabled once every required item is
// granted, also while the user stays there; Return presses Next, then Finish.
TEST_F(OnboardingWindowTest, PagesAndTheDefaultButton)
{
    const OnboardingItem folder = winPermission(QStringLiteral("f"), PermissionKind::folderAccess);
    const OnboardingItem required = winNotice(QStringLiteral("n"), true);
    auto& w = open({folder, required});
    QSignalSpy finished(&w, &OnboardingWindow::finished);
    EXPECT_FALSE(find(QStringLiteral("onboarding.back"))->isEnabled());
    EXPECT_EQ(find(QStringLiteral("onboarding.finish")), nullptr);
    EXPECT_EQ(text(QStringLiteral("onboarding.step")), QStringLiteral("Step 1 of 2"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("onboarding.next"))->isDefault());

    QTest::keyClick(w.window(), Qt::Key_Return);
    EXPECT_EQ(w.model().pageIndex(), 1);
    EXPECT_EQ(text(QStringLiteral("onboarding.step")), QStringLiteral("Step 2 of 2"));
    EXPECT_TRUE(find(QStringLiteral("onboarding.back"))->isEnabled());
    EXPECT_EQ(find(QStringLiteral("onboarding.next")), nullptr);
    auto* finish = find<QPushButton>(QStringLiteral("onboarding.finish"));
    ASSERT_NE(finish, nullptr);
    EXPECT_TRUE(finish->isDefault());
    EXPECT_FALSE(finish->isEnabled());
    // Return does nothing while Finish is off.
    QTest::keyClick(w.window(), Qt::Key_Return);
    EXPECT_EQ(finished.count(), 0);

    find<QPushButton>(QStringLiteral("onboarding.n.action"))->click();
    finish = find<QPushButton>(QStringLiteral("onboarding.finish"));
    EXPECT_TRUE(finish->isEnabled());
    EXPECT_TRUE(finish->isDefault());
    QTest::keyClick(w.window(), Qt::Key_Return);
    ASSERT_EQ(finished.count(), 1);
    const auto answers = finished.at(0).at(0).value<OnboardingStatuses>();
    EXPECT_EQ(answers, (OnboardingStatuses{{folder.id, Status::pending}, {required.id, Status::granted}}));
    EXPECT_FALSE(w.window()->isVisible());
    EXPECT_FALSE(w.model().isPolling());
    EXPECT_FALSE(w.model().isObservingActivation());
}

// One page: Back off and Finish at once.
TEST_F(OnboardingWindowTest, SinglePageShowsFinish)
{
    open({winNotice(QStringLiteral("a")), winNotice(QStringLiteral("b"))});
    EXPECT_FALSE(find(QStringLiteral("onboarding.back"))->isEnabled());
    EXPECT_EQ(find(QStringLiteral("onboarding.next")), nullptr);
    ASSERT_NE(find(QStringLiteral("onboarding.finish")), nullptr);
    EXPECT_TRUE(find(QStringLiteral("onboarding.finish"))->isEnabled());
}

// The close button closes without a report and stops the watching.
TEST_F(OnboardingWindowTest, ClosingReportsNothing)
{
    auto& w = open({winPermission(QStringLiteral("a"), PermissionKind::accessibility, true)});
    windows.setTrusted(false);
    QSignalSpy finished(&w, &OnboardingWindow::finished);
    EXPECT_TRUE(w.model().isObservingActivation());
    EXPECT_TRUE(w.window()->close());
    EXPECT_FALSE(w.window()->isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(w.model().isPolling());
    EXPECT_FALSE(w.model().isObservingActivation());
}

// The action and Skip buttons by answer and requirement.
TEST_F(OnboardingWindowTest, CardButtonsFollowTheAnswer)
{
    struct Case {
        const char* name;
        bool required;
        std::optional<Status> answer;
        bool actionEnabled;
        bool skipEnabled;
        const char* statusKey;
    };
    const Case cases[] = {
        {"optional, unanswered", false, std::nullopt, true, true, "onboarding.pending"},
        {"optional, pending", false, Status::pending, true, true, "onboarding.pending"},
        {"optional, granted", false, Status::granted, false, false, "onboarding.granted"},
        {"optional, declined", false, Status::declined, true, false, "onboarding.declined"},
        {"required, unanswered", true, std::nullopt, true, false, "onboarding.pending"},
        {"required, granted", true, Status::granted, false, false, "onboarding.granted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OnboardingItem item = winNotice(QStringLiteral("x"), c.required);
        OnboardingStatuses answers;
        if (c.answer)
            answers.insert(item.id, *c.answer);
        open({item}, answers);
        EXPECT_EQ(find(QStringLiteral("onboarding.x.action"))->isEnabled(), c.actionEnabled);
        EXPECT_EQ(find(QStringLiteral("onboarding.x.skip"))->isEnabled(), c.skipEnabled);
        EXPECT_EQ(text(QStringLiteral("onboarding.x.status")), L::string(QString::fromLatin1(c.statusKey)));
        EXPECT_EQ(find(QStringLiteral("onboarding.x.action"))->accessibleName(),
                  L::string(QStringLiteral("onboarding.actionForItem"))
                      .arg(L::string(QStringLiteral("common.ok")), L::string(item.titleKey)));
    }

    // Skip declines an optional item and turns itself off.
    open({winNotice(QStringLiteral("x"))});
    find<QPushButton>(QStringLiteral("onboarding.x.skip"))->click();
    EXPECT_EQ(window->model().statuses().value(QStringLiteral("x")), Status::declined);
    EXPECT_FALSE(find(QStringLiteral("onboarding.x.skip"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("onboarding.x.action"))->isEnabled());
}

// The module line only for another module's item, with its raw id; the explorer-closed line only for a pending
// Full Disk Access item while the explorer does not run; a failure in red until the next try.
TEST_F(OnboardingWindowTest, CardLines)
{
    bool explorerRunning = false;
    std::optional<bool> probe;
    agent::Permissions::setFullDiskAccess(agent::Permissions::FullDiskAccess{
        [&probe] { return probe; }, [] {}, [&explorerRunning] { return explorerRunning; }});
    const OnboardingItem own = winPermission(QStringLiteral("own"), PermissionKind::loginItem);
    const OnboardingItem disk =
        winPermission(QStringLiteral("disk"), PermissionKind::fullDiskAccess, false, QStringLiteral("explorer"));
    auto& w = open({own, disk});
    EXPECT_EQ(find(QStringLiteral("onboarding.own.module")), nullptr);
    EXPECT_EQ(text(QStringLiteral("onboarding.disk.module")),
              L::string(QStringLiteral("onboarding.module")).arg(QStringLiteral("explorer")));
    EXPECT_EQ(text(QStringLiteral("onboarding.disk.explorerClosed")),
              L::string(QStringLiteral("onboarding.explorerFullDiskAccess.explorerClosed")));
    EXPECT_EQ(find(QStringLiteral("onboarding.own.explorerClosed")), nullptr);

    explorerRunning = true;
    w.model().refreshPermissions();
    EXPECT_EQ(find(QStringLiteral("onboarding.disk.explorerClosed")), nullptr);
    explorerRunning = false;
    w.model().refreshPermissions();
    EXPECT_NE(find(QStringLiteral("onboarding.disk.explorerClosed")), nullptr);
    probe = true;
    w.model().refreshPermissions();
    EXPECT_EQ(find(QStringLiteral("onboarding.disk.explorerClosed")), nullptr);

    EXPECT_EQ(find(QStringLiteral("onboarding.own.error")), nullptr);
    find<QPushButton>(QStringLiteral("onboarding.own.action"))->click();
    EXPECT_EQ(text(QStringLiteral("onboarding.own.error")),
              L::string(QStringLiteral("onboarding.error")).arg(QStringLiteral("no folder")));
    // The next try removes it first; a success leaves none.
    w.model().act(own);
    EXPECT_NE(find(QStringLiteral("onboarding.own.error")), nullptr);
}

// The cards scroll only when they are taller than the page leaves them.
TEST_F(OnboardingWindowTest, CardsScrollOnlyWhenTooTall)
{
    for (const int count : {1, 12}) {
        SCOPED_TRACE(count);
        QList<OnboardingItem> items;
        for (int i = 0; i < count; ++i)
            items.append(winNotice(QStringLiteral("n%1").arg(i)));
        open(items);
        auto* scroll = find<QScrollArea>(QStringLiteral("onboarding.cards.scroll"));
        ASSERT_NE(scroll, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), count > 1);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, count > 1);
    }
}

// A language change re-renders the page; the window keeps its title.
TEST_F(OnboardingWindowTest, LanguageChangeKeepsTheTitle)
{
    auto& w = open({winNotice(QStringLiteral("n"))});
    const QString title = w.window()->windowTitle();
    L::setPreferredLanguage(QStringLiteral("pt-BR"));
    model.incrementLanguageVersion();
    EXPECT_EQ(w.window()->windowTitle(), title);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("onboarding.finish"))->text(),
              L::string(QStringLiteral("onboarding.finish"), QStringLiteral("pt-BR")));
    EXPECT_NE(L::string(QStringLiteral("onboarding.finish"), QStringLiteral("pt-BR")),
              L::string(QStringLiteral("onboarding.finish"), QStringLiteral("en")));
}

QRgb headerPixel(const QImage& image, double x, double y)
{
    return image.pixel(int(x), int(y));
}

bool headerTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// The header keeps its proportions and sits in the middle of what it is offered: samples of a tile, the arrow
// head, the window's title bar and body and of empty canvas, at the canvas's size, twice it, wider and taller.
TEST(MigrationHeaderTest, ScaledAndCentred)
{
    struct Case {
        const char* name;
        QSize size;
        double scale;
        QPointF offset;
    };
    const Case cases[] = {
        {"the canvas", QSize(560, 150), 1.0, QPointF(0, 0)},
        {"twice the canvas", QSize(1120, 300), 2.0, QPointF(0, 0)},
        {"wider: by the height, centred across", QSize(1000, 150), 1.0, QPointF(220, 0)},
        {"taller: by the width, centred down", QSize(560, 400), 1.0, QPointF(0, 125)},
        {"the onboarding page", QSize(580, 84), 0.56, QPointF(133.2, 0)},
    };
    struct Sample {
        const char* name;
        QPointF at;
        QRgb colour;  // 0: transparent
    };
    const Sample samples[] = {
        {"empty corner", QPointF(5, 5), 0},
        {"title bar", QPointF(500, 32), qRgb(28, 79, 217)},
        {"arrow head", QPointF(389, 74), qRgb(38, 99, 235)},
        {"between tiles and arrow", QPointF(130, 40), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(agent::MigrationHeader::scale(QSizeF(c.size)), c.scale, 1e-9);
        const QImage image = agent::MigrationHeader::render(c.size);
        ASSERT_EQ(image.size(), c.size);
        for (const Sample& s : samples) {
            SCOPED_TRACE(s.name);
            const QPointF p = c.offset + s.at * c.scale;
            const QRgb got = headerPixel(image, p.x(), p.y());
            if (s.colour == 0) {
                EXPECT_EQ(qAlpha(got), 0);
            } else {
                EXPECT_EQ(qAlpha(got), 255);
                EXPECT_NEAR(qRed(got), qRed(s.colour), 2);
                EXPECT_NEAR(qGreen(got), qGreen(s.colour), 2);
                EXPECT_NEAR(qBlue(got), qBlue(s.colour), 2);
            }
        }
        // A tile's middle: drawn, greyish blue, nearly opaque.
        const QPointF tile = c.offset + QPointF(59, 52) * c.scale;
        const QRgb t = headerPixel(image, tile.x(), tile.y());
        EXPECT_NEAR(qAlpha(t), 235, 2);
        EXPECT_LT(qRed(t), qBlue(t));
        // Outside the scaled canvas nothing is drawn.
        if (c.offset.x() > 1) {
            EXPECT_EQ(qAlpha(headerPixel(image, c.offset.x() - 1, c.size.height() / 2.0)), 0);
        }
        if (c.offset.y() > 1) {
            EXPECT_EQ(qAlpha(headerPixel(image, c.size.width() / 2.0, c.offset.y() - 1)), 0);
        }
    }
}

// Offered no width or no height, the scale is 0 and nothing shows.
TEST(MigrationHeaderTest, ZeroSizeDrawsNothing)
{
    for (const QSizeF offered : {QSizeF(0, 150), QSizeF(560, 0), QSizeF(-3, 40)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(offered.width()).arg(offered.height()).toStdString());
        EXPECT_EQ(agent::MigrationHeader::scale(offered), 0.0);
        QImage image(560, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        agent::MigrationHeader::paint(painter, offered, Qt::red);
        painter.end();
        EXPECT_TRUE(headerTransparent(image));
    }
    EXPECT_TRUE(agent::MigrationHeader::render(QSize(0, 150)).isNull());
}

// The arrow's trailing end takes the accent colour it is given.
TEST(MigrationHeaderTest, ArrowEndsInTheAccent)
{
    for (const QColor accent : {QColor(Qt::red), QColor(Qt::green)}) {
        QImage image(560, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        agent::MigrationHeader::paint(painter, QSizeF(560, 150), accent);
        painter.end();
        const QColor end = image.pixelColor(389 - 10, 73);
        if (accent == Qt::red) {
            EXPECT_GT(end.red(), 200);
            EXPECT_LT(end.green(), 80);
        } else {
            EXPECT_GT(end.green(), 200);
            EXPECT_LT(end.red(), 80);
        }
    }
}

// qvctl draws the same header offscreen and prints the samples; a bad command line exits 2.
TEST(MigrationHeaderTest, QvctlSamplesTheHeader)
{
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString output;
    };
    const Case cases[] = {
        {"wider, centred across",
         {"1000", "150", "--sample", "720,32", "--sample", "5,5", "--sample", "609,74"},
         0,
         "720,32 1C4FD9FF\n5,5 00000000\n609,74 2663EBFF\n"},
        {"taller, centred down", {"560", "400", "--sample", "500,157"}, 0, "500,157 1C4FD9FF\n"},
        {"a sample outside", {"560", "150", "--sample", "560,0"}, 2, ""},
        {"zero size has no point", {"0", "150", "--sample", "0,0"}, 2, ""},
        {"a side out of bounds", {"560", "100000"}, 2, ""},
        {"an unknown option", {"560", "150", "--colour", "red"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess qvctl;
        qvctl.start(QVCTL_PATH,
                    QStringList{QStringLiteral("onboarding"), QStringLiteral("header")} + c.args);
        ASSERT_TRUE(qvctl.waitForFinished(30000));
        EXPECT_EQ(qvctl.exitCode(), c.exitCode);
        EXPECT_EQ(QString::fromUtf8(qvctl.readAllStandardOutput()), c.output);
    }
}

}  // namespace
}  // namespace qv::test
