#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Common/SessionDisplay.h"
#include "Common/TypedKeys.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/PreviewPanel.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerApp/QuickLookPresenter.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace {

using qv::explorerapp::PreviewView;
using qv::explorerapp::QuickLookPresenter;
using qv::test::waitUntil;
using qv::test::xdotoolOrFail;

/// A window with a listing that has the focus and another field the user may click.
class QuickLookPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
        ASSERT_TRUE(dir.isValid());
        for (const char* text : {"one", "two", "three"}) {
            const QString path = dir.path() + QStringLiteral("/item %1.txt").arg(QString::fromLatin1(text));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
            items.append(path);
        }
        auto* layout = new QVBoxLayout(&host);
        listing = new QListWidget(&host);
        listing->setObjectName(QStringLiteral("listing"));
        listing->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        field = new QLineEdit(&host);
        field->setObjectName(QStringLiteral("field"));
        layout->addWidget(listing);
        layout->addWidget(field);
        host.setGeometry(40, 80, 360, 300);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host, 20000));
        listing->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == listing; }));
    }

    // The panel's read of an item may still run after the panel closed; left running, it would outlive the
    // statics it uses when the process exits.
    void TearDown() override { EXPECT_TRUE(qv::ioThreadPool().waitForDone(60000)); }

    bool presentAndWait()
    {
        if (!presenter.present(items, listing))
            return false;
        presenter.panel()->move(700, 120);
        // Keys go where the display's focus is: wait for the panel to hold it, not only to be marked active.
        return QTest::qWaitForWindowActive(presenter.panel(), 20000)
               && waitUntil([&] { return QGuiApplication::focusWindow() == presenter.panel()->windowHandle(); });
    }

    bool showsItem(qsizetype index)
    {
        static const char* texts[] = {"one", "two", "three"};
        PreviewView* view = presenter.panel()->view();
        return waitUntil([&] {
            return presenter.panel()->currentItem() == items[index] && view->content() == PreviewView::Content::text
                   && view->text() == QString::fromLatin1(texts[index]);
        });
    }

    QTemporaryDir dir;
    QStringList items;
    QWidget host;
    QListWidget* listing = nullptr;
    QLineEdit* field = nullptr;
    QuickLookPresenter presenter{std::make_shared<qv::explorer::DiskFileSystem>()};
};

TEST_F(QuickLookPresenterTest, NothingIsPresentedWithoutItemsOrWithoutAWindow)
{
    EXPECT_FALSE(presenter.present({}, listing));
    EXPECT_FALSE(presenter.present(items, nullptr));
    EXPECT_EQ(presenter.panel(), nullptr);
    EXPECT_FALSE(presenter.isPresenting());
    EXPECT_EQ(QApplication::focusWidget(), listing);
}

TEST_F(QuickLookPresenterTest, TheArrowKeysStepThroughTheItemsAndEscapeOrSpaceGiveTheFocusBack)
{
    for (const char* closer : {"Escape", "space"}) {
        SCOPED_TRACE(closer);
        ASSERT_TRUE(presentAndWait());
        EXPECT_EQ(presenter.items(), items);
        ASSERT_TRUE(showsItem(0));
        xdotoolOrFail({QStringLiteral("key"), QStringLiteral("Right")});
        ASSERT_TRUE(showsItem(1));
        xdotoolOrFail({QStringLiteral("key"), QStringLiteral("Down")});
        ASSERT_TRUE(showsItem(2));
        xdotoolOrFail({QStringLiteral("key"), QStringLiteral("Right")});
        xdotoolOrFail({QStringLiteral("key"), QStringLiteral("Left")});
        ASSERT_TRUE(showsItem(1)) << "the last item is the end";
        xdotoolOrFail({QStringLiteral("key"), QStringLiteral("Up")});
        ASSERT_TRUE(showsItem(0));

        xdotoolOrFail({QStringLiteral("key"), QString::fromLatin1(closer)});
        ASSERT_TRUE(waitUntil([&] { return !presenter.panel()->isVisible(); }));
        EXPECT_FALSE(presenter.isPresenting());
        EXPECT_TRUE(presenter.items().isEmpty());
        ASSERT_TRUE(waitUntil([&] { return host.isActiveWindow() && QApplication::focusWidget() == listing; }));
    }
}

TEST_F(QuickLookPresenterTest, AWidgetClickedMeanwhileKeepsTheFocus)
{
    ASSERT_TRUE(presentAndWait());
    const QPoint centre = field->mapToGlobal(field->rect().center());
    xdotoolOrFail({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
    // The test session's window manager has no click-to-focus binding: the click focuses the field inside its
    // window, which is what the presenter compares.
    ASSERT_TRUE(waitUntil([&] { return host.focusWidget() == field; }));
    ASSERT_TRUE(presenter.panel()->isVisible());
    presenter.panel()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(presenter.panel(), 20000));
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == presenter.panel()->windowHandle(); }));
    xdotoolOrFail({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !presenter.panel()->isVisible() && host.isActiveWindow(); }));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// The panel opens over its window, not where the window manager puts a window without a position of its own (a
// corner of the screen); over a window at the screen's edge it is moved onto the screen, still over the window.
TEST_F(QuickLookPresenterTest, ThePanelOpensOverItsWindow)
{
    const QRect screen = host.screen()->availableGeometry();
    const auto openOver = [&](const QRect& geometry) -> QRect {
        host.setGeometry(geometry);
        if (!waitUntil([&] { return host.geometry() == geometry; }))
            return {};
        const QRect hostFrame = host.frameGeometry();
        if (!presenter.present(items, listing) || !QTest::qWaitForWindowExposed(presenter.panel(), 20000))
            return {};
        // Placed once the window manager has framed it where it asked to be: over the host's centre.
        waitUntil([&] {
            const QRect panel = presenter.panel()->frameGeometry();
            return panel != presenter.panel()->geometry() && panel.contains(hostFrame.center());
        });
        const QRect panel = presenter.panel()->frameGeometry();
        presenter.close();
        EXPECT_TRUE(waitUntil([&] { return !presenter.panel()->isVisible(); }));
        return panel;
    };

    const QRect middle(screen.center() - QPoint(400, 250), QSize(800, 500));
    const QRect centred = openOver(middle);
    ASSERT_FALSE(centred.isNull());
    EXPECT_LE((centred.center() - host.frameGeometry().center()).manhattanLength(), 4)
        << centred.x() << "," << centred.y() << " over " << host.frameGeometry().x() << "," << host.frameGeometry().y();

    const QRect edge(screen.right() - 320, screen.top() + 100, 300, 300);
    const QRect kept = openOver(edge);
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(screen.contains(kept)) << kept.x() << "," << kept.y() << " " << kept.width() << "x" << kept.height();
    EXPECT_TRUE(kept.contains(host.frameGeometry().center()));
}

}  // namespace
