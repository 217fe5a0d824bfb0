// The phones pane in a top-level window on the test session's display, for its screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include "Common/TestPaths.h"
#include "PhonesUI/PhonesPane.h"
#include "PhonesUI/PhonesPaneModel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "RecordingPages.h"

namespace qv::phones::panewindowtest {

constexpr int kBound = 15000;

class PhonesPaneWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
            GTEST_SKIP() << "needs the test session's display";
        L::setPreferredLanguage(QStringLiteral("pt-BR"));
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }

    /// The window as the screen shows it, left in the build's test artifacts.
    static void screenshot(QWidget& window, const QString& name)
    {
        QCoreApplication::processEvents();
        const QRect frame = window.frameGeometry();
        const QImage shot =
            window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        ASSERT_FALSE(shot.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height() && colours.size() < 3; y += 2)
            for (int x = 0; x < shot.width() && colours.size() < 3; x += 2)
                colours.insert(shot.pixel(x, y));
        EXPECT_GE(colours.size(), 3) << "drawn content, not a flat window";
        const QString artifacts = qv::test::buildPath(u"test-artifacts");
        ASSERT_TRUE(QDir().mkpath(artifacts));
        EXPECT_TRUE(shot.save(artifacts + u'/' + name));
    }
};

// The pane with its three states in their tints, both buttons, shown once and refreshing its module once.
TEST_F(PhonesPaneWindowTest, ShownWithItsStates)
{
    PhonesPaneModel model(HandsetProviderState::disabled, true, NotificationPermission::notDetermined);
    QObject module;
    int refreshes = 0;
    model.setModule(&module, [&] { ++refreshes; });
    bool enabled = true;
    ModulePaneContext context;
    context.enableControls = ModuleEnableControls{QStringLiteral("phones"), [&] { return enabled; },
                                                  [&](bool on) { enabled = on; }, std::nullopt};
    QWidget window;
    window.setObjectName(QStringLiteral("phones.test.window"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new PhonesPane(model, context, std::make_shared<test::RecordingPages>(), &window));
    window.resize(620, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kBound));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, kBound))
        << "framed by the window manager";
    EXPECT_EQ(refreshes, 1);
    const auto* text = window.findChild<QLabel*>(QStringLiteral("phones.pane.extension.state.text"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), L::string(QStringLiteral("phones.pane.state.off")));
    // Every text fits: no label is cut to less than its own minimum.
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->wordWrap()) {
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->objectName().toStdString();
        }
    }
    screenshot(window, QStringLiteral("phones-pane.png"));
}

}  // namespace qv::phones::panewindowtest
